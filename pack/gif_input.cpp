/*
 * Walks a GIF's records with giflib from a buffer in memory and builds one InputFrame per image. A
 * graphics control extension waits in pending for the image that follows, which takes its disposal
 * and transparent index. Each image's memory is claimed from the budget before its pixels are
 * read. Its colours are copied into a table that neighbouring images can share, so the result does
 * not depend on the giflib handle, which is closed on return.
 */
#include "pack/gif_input.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace pellmire::pack {

namespace {

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int n) {
  auto* src = static_cast<Source*>(gif->UserData);
  // at never passes the end, so the subtraction cannot wrap. A request for more than is left gets
  // the bytes that remain, and giflib sees a short read.
  const std::size_t take = std::min(static_cast<std::size_t>(std::max(n, 0)), src->bytes.size() - src->at);
  std::memcpy(into, src->bytes.data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

std::string ErrorText(int error) {
  const char* text = GifErrorString(error);
  // giflib gives null for a code it does not know.
  return text != nullptr ? std::string(text) : "giflib error " + std::to_string(error);
}

struct Closer {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

ColourTable TableOf(const ColorMapObject* map, int transparent) {
  ColourTable table;
  if (map != nullptr && map->Colors != nullptr) {
    table.count = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < table.count; ++i) {
      const GifColorType c = map->Colors[i];
      table.colours[static_cast<std::size_t>(i)] = {c.Red, c.Green, c.Blue, 255};
    }
  }
  // The transparent index may lie past the table's colours; its entry is still marked, and count
  // stays as it was.
  if (transparent >= 0 && transparent < 256) table.colours[static_cast<std::size_t>(transparent)].a = 0;
  return table;
}

bool SameTable(const ColourTable& a, const ColourTable& b) {
  if (a.count != b.count) return false;
  // Goes past count because a transparent index there changes only that entry's alpha. Alpha is
  // compared as well, so the same colours with another transparent index make a separate table.
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgba x = a.colours[i], y = b.colours[i];
    if (!x.SameColour(y) || x.a != y.a) return false;
  }
  return true;
}

// Reads the image's rows, in the order an interlaced image stores them.
bool ReadRows(GifFileType* gif, InputFrame& frame, bool interlaced) {
  const auto w = static_cast<std::size_t>(frame.width);
  const auto row = [&](std::int32_t y) {
    return DGifGetLine(gif, frame.pixels.data() + static_cast<std::size_t>(y) * w, frame.width) != GIF_ERROR;
  };
  if (!interlaced) {
    for (std::int32_t y = 0; y < frame.height; ++y) {
      if (!row(y)) return false;
    }
    return true;
  }
  constexpr std::int32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // Rows come in stored order and go straight to their final place: for a height of 10 that is
    // 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    for (std::int32_t y = kStart[pass]; y < frame.height; y += kStep[pass]) {
      if (!row(y)) return false;
    }
  }
  return true;
}

// Reads an image's data blocks to their end without decoding them, which leaves giflib at the next
// record.
bool SkipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

}  // namespace

std::optional<DecodedInput> DecodeGif(std::span<const std::uint8_t> file, bool composite, DecodeBudget& budget,
                                      std::string& why) {
  Source src{file};
  int error = 0;
  // src is declared before the handle, so it outlives the handle that reads through it.
  const std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&src, ReadFromMemory, &error));
  if (!gif) {
    why = "the GIF is damaged: " + ErrorText(error);
    return std::nullopt;
  }
  DecodedInput out;
  out.composite = composite;
  out.screenWidth = gif->SWidth;
  out.screenHeight = gif->SHeight;
  const auto damaged = [&](const std::string& where) {
    why = "the GIF is damaged" + where + ": " + ErrorText(gif->Error);
    return std::nullopt;
  };
  try {
    // PackComposite allocates both without asking the budget, so they are claimed here.
    if (composite) {
      // The screen, and the copy of it that disposal 3 restores.
      const std::string over = out.hold.Take(budget, PixelBytes(out.screenWidth, out.screenHeight, 2));
      if (!over.empty()) {
        why = "the GIF's screen is " + std::to_string(out.screenWidth) + " x " + std::to_string(out.screenHeight) +
              " pixels: " + over;
        return std::nullopt;
      }
    }
    GraphicsControlBlock pending{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (GifRecordType record = UNDEFINED_RECORD_TYPE; record != TERMINATE_RECORD_TYPE;) {
      const std::string where = " after image " + std::to_string(out.frames.size());
      if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return damaged(out.frames.empty() ? "" : where);
      if (record == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return damaged(where);
        // giflib puts the block's length in its first byte and the data after it.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
          DGifExtensionToGCB(block[0], block + 1, &pending);
        }
        // Any extension, used or not, is read until block is null; otherwise the next record would
        // be looked for among its blocks.
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return damaged(where);
        }
        continue;
      }
      if (record != IMAGE_DESC_RECORD_TYPE) continue;
      const std::string name = "image " + std::to_string(out.frames.size() + 1);
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return damaged(" at " + name);
      // Tested before the frame is added, so exactly kMaxSprFrames images pass.
      if (out.frames.size() >= static_cast<std::size_t>(kMaxSprFrames)) {
        why = "the GIF has more than " + std::to_string(kMaxSprFrames) + " images, the most frames an SPR file holds";
        return std::nullopt;
      }
      const GifImageDesc& desc = gif->Image;
      InputFrame& frame = out.frames.emplace_back();
      frame.name = name;
      frame.width = std::max(desc.Width, 0);
      frame.height = std::max(desc.Height, 0);
      frame.placement = {desc.Left, desc.Top, pending.DisposalMode, pending.TransparentColor};
      if (const std::string over = out.hold.Take(budget, PixelBytes(frame.width, frame.height, 1)); !over.empty()) {
        why = "the GIF's " + name + " is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
              " pixels: " + over;
        return std::nullopt;
      }
      frame.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
      // An image with a width or height of 0 has no rows to ask for, but its data must still be
      // passed over.
      const bool read = frame.pixels.empty() ? SkipImageData(gif.get()) : ReadRows(gif.get(), frame, desc.Interlace);
      if (!read) return damaged(" at " + name);
      const ColourTable table =
          TableOf(desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap, pending.TransparentColor);
      // Compared with the last table only: images using A, A, B, A give the tables A, B, A and the
      // indexes 0, 0, 1, 2.
      if (out.tables.empty() || !SameTable(out.tables.back(), table)) out.tables.push_back(table);
      frame.table = static_cast<std::int32_t>(out.tables.size() - 1);
      // A control block applies to one image, so the next starts with no disposal and no
      // transparent index.
      pending = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to read the GIF";
    return std::nullopt;
  }
  if (out.frames.empty()) {
    why = "the GIF holds no images";
    return std::nullopt;
  }
  return out;
}

}  // namespace pellmire::pack
