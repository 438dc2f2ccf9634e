/*
 * Walks a GIF held in memory through giflib and collects the screen, the global colours and the
 * images. giflib pulls its bytes through a callback that moves a cursor, which has to live as long
 * as the handle. Extensions precede the image they apply to, so graphic control values wait in
 * local variables until the next image descriptor picks them up. Once the handle is open, a giflib
 * error leaves through one exit that closes it.
 */
#include "tools/gif_readback.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace pellmire::tools {

namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int n) {
  auto* src = static_cast<Source*>(gif->UserData);
  // A negative request counts as zero, and a request past the end gets just the bytes left. giflib
  // takes the short count as a failed read, which is how a truncated file is noticed.
  const std::size_t take = std::min(static_cast<std::size_t>(std::max(n, 0)), src->bytes.size() - src->at);
  std::memcpy(into, src->bytes.data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

std::string ErrorText(int error) {
  const char* text = GifErrorString(error);
  return (text != nullptr ? std::string(text) : std::string("giflib error")) + " (" + std::to_string(error) + ")";
}

bool IsLoopExtension(int code, const GifByteType* block) {
  // giflib hands over sub-blocks with their length in byte 0, so the 11 characters of the name
  // start at byte 1.
  return code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] == 11 &&
         std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
}

}  // namespace

// Record by record rather than DGifSlurp, which refuses images of no rows or no columns; those
// are valid GIF and the writers make them for empty frames.
std::optional<DecodedGif> ReadGif(std::span<const std::uint8_t> file, std::string& why) {
  Source src{file};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadFromMemory, &error);
  if (gif == nullptr) {
    why = ErrorText(error);
    return std::nullopt;
  }
  DecodedGif out;
  out.version.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(6, file.size())));
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    out.colorCount = gif->SColorMap->ColorCount;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType c = gif->SColorMap->Colors[i];
      out.colors.insert(out.colors.end(), {c.Red, c.Green, c.Blue});
    }
  }

  const auto fail = [&] {
    // The error code is read first, because closing frees the handle that holds it.
    why = ErrorText(gif->Error);
    DGifCloseFile(gif, &error);
    return std::nullopt;
  };
  GraphicsControlBlock pending{};
  // Counts the control extensions since the last image. A second one overwrites the pending values
  // but still adds to the count, so an image after two of them reports 2 and the later values.
  int controls = 0;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return fail();
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return fail();
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        if (DGifExtensionToGCB(block[0], block + 1, &pending) == GIF_ERROR) return fail();
        ++controls;
      }
      const bool loop = IsLoopExtension(code, block);
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return fail();
        // The loop sub-block has length 3, then the id 1, then the count with its low byte first:
        // 3, 1, 44, 1 gives 44 + 256 = 300.
        if (loop && block != nullptr && block[0] == 3 && block[1] == 1) out.loopCount = block[2] | block[3] << 8;
      }
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) return fail();
      DecodedImage image;
      image.left = gif->Image.Left;
      image.top = gif->Image.Top;
      image.width = gif->Image.Width;
      image.height = gif->Image.Height;
      image.interlaced = gif->Image.Interlace;
      image.localColorMap = gif->Image.ColorMap != nullptr;
      image.controls = controls;
      image.hasControl = controls > 0;
      if (image.hasControl) {
        image.disposal = pending.DisposalMode;
        image.delay = pending.DelayTime;
        image.transparent = pending.TransparentColor;
      }
      // Starting again from zero keeps the old pending values from reaching the next image, which
      // reads them only when the count is above zero.
      controls = 0;
      if (image.width > 0 && image.height > 0) {
        const auto w = static_cast<std::size_t>(image.width);
        image.pixels.resize(w * static_cast<std::size_t>(image.height));
        for (int k = 0; k < image.height; ++k) {
          if (DGifGetLine(gif, image.pixels.data() + static_cast<std::size_t>(k) * w, image.width) == GIF_ERROR) {
            return fail();
          }
        }
      } else {  // no pixels to decode: step over the code blocks
        // The compressed blocks must still be consumed up to their terminator, or the next record
        // type would be read from the middle of them.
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

}  // namespace pellmire::tools
