/*
 * Decodes a GIF held in memory through giflib's sequential calls and copies out its global colours
 * and its images. giflib pulls its input through ReadFromMemory, whose position lives in a Source
 * on ReadGif's stack, so the decoder handle must not outlive that call. The loop handles one
 * record per pass, and a graphics control block is held until the next image takes it. A failed
 * giflib call inside the loop gives up the whole result, images already decoded included.
 */
#include "fuzz/gif_readback.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace pellmire::fuzz {

namespace {

struct Source {
  const Bytes* bytes;
  std::size_t pos = 0;
};

// Near the end it returns fewer bytes than asked: with 3 left and 10 wanted, 3, and after that 0.
// pos never passes the size, so the subtraction cannot wrap.
int ReadFromMemory(GifFileType* gif, GifByteType* into, int n) {
  auto* src = static_cast<Source*>(gif->UserData);
  const std::size_t take = std::min(static_cast<std::size_t>(std::max(n, 0)), src->bytes->size() - src->pos);
  std::memcpy(into, src->bytes->data() + src->pos, take);
  src->pos += take;
  return static_cast<int>(take);
}

std::string ErrorText(int error) {
  const char* text = GifErrorString(error);
  return (text != nullptr ? std::string(text) : std::string("giflib error")) + " (" + std::to_string(error) + ")";
}

}  // namespace

// Record by record rather than DGifSlurp, which refuses images of no rows or no columns; those
// are valid GIF and this program writes them for empty frames.
std::optional<DecodedGif> ReadGif(const Bytes& file, std::string& why) {
  Source src{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadFromMemory, &error);
  if (gif == nullptr) {
    why = ErrorText(error);
    return std::nullopt;
  }
  DecodedGif out;
  out.signature.assign(reinterpret_cast<const char*>(file.data()), std::min<std::size_t>(6, file.size()));
  out.screenWidth = gif->SWidth;
  out.screenHeight = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    for (int i = 0; i < std::min(gif->SColorMap->ColorCount, 256); ++i) {
      const GifColorType c = gif->SColorMap->Colors[i];
      const auto at = static_cast<std::size_t>(3 * i);
      out.colors[at] = c.Red;
      out.colors[at + 1] = c.Green;
      out.colors[at + 2] = c.Blue;
    }
  }

  // The error text has to be taken first, because closing frees gif.
  const auto fail = [&] {
    why = ErrorText(gif->Error);
    DGifCloseFile(gif, &error);
    return std::nullopt;
  };
  GraphicsControlBlock pending{};
  bool hasPending = false;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return fail();
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return fail();
      // block[0] is the length of the sub-block and its data starts one byte later.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        if (DGifExtensionToGCB(block[0], block + 1, &pending) == GIF_ERROR) return fail();
        hasPending = true;
      }
      // The remaining sub-blocks must be drained until giflib hands back null, or the next record
      // type would be read from the middle of this extension.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return fail();
      }
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return fail();
      DecodedImage image;
      image.left = gif->Image.Left;
      image.top = gif->Image.Top;
      image.width = gif->Image.Width;
      image.height = gif->Image.Height;
      image.hasControl = hasPending;
      image.transparentIndex = hasPending ? pending.TransparentColor : -1;
      image.delay = hasPending ? pending.DelayTime : 0;
      // A control block covers one image; left set, its delay and transparent index would carry
      // over to a later image that has none.
      hasPending = false;
      if (image.width > 0 && image.height > 0) {
        image.raster.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        for (int k = 0; k < image.height; ++k) {
          if (DGifGetLine(gif, image.raster.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(image.width),
                          image.width) == GIF_ERROR) {
            return fail();
          }
        }
      } else {  // no pixels to decode: step over the code blocks
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return fail();
        while (block != nullptr) {
          if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return fail();
        }
      }
      out.images.push_back(std::move(image));
    }
  } while (record != TERMINATE_RECORD_TYPE);
  DGifCloseFile(gif, &error);
  return out;
}

}  // namespace pellmire::fuzz
