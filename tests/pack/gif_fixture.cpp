/*
 * Drives giflib's encoder to write a whole GIF into memory. The order follows the format: the
 * screen descriptor with the global table, then for each image its graphics control extension, its
 * descriptor and its rows, and last the closing call. The encoder hands its bytes to a callback
 * that appends them to the vector being returned. A checked call that reports GIF_ERROR throws.
 */
#include "tests/pack/gif_fixture.h"

#include <gif_lib.h>

#include <stdexcept>

namespace pellmire::pack::testing_gif {

namespace {

// UserData is the pointer given to EGifOpen. giflib takes a count other than n as a failed write.
int Append(GifFileType* gif, const GifByteType* bytes, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + n);
  return n;
}

// GifMakeMapObject copies the colours, so the local vector may go. It gives null unless the count
// is a power of two, and the caller frees the map.
ColorMapObject* MapOf(const std::vector<Colour>& table) {
  std::vector<GifColorType> colours;
  for (const Colour& c : table) colours.push_back({c.r, c.g, c.b});
  return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

void Check(int result) {
  if (result == GIF_ERROR) throw std::runtime_error("giflib could not write the fixture");
}

}  // namespace

Bytes GifOf(int screenWidth, int screenHeight, const std::vector<Colour>& table, const std::vector<GifImage>& images) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  if (gif == nullptr) throw std::runtime_error("giflib could not start the fixture");
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = MapOf(table);
  Check(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global));
  GifFreeMapObject(global);
  for (const GifImage& image : images) {
    GraphicsControlBlock gcb{image.disposal, false, 10, image.transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    // The extension applies to the image that follows it, so it goes before the descriptor.
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension));
    ColorMapObject* local = image.localTable ? MapOf(*image.localTable) : nullptr;
    Check(EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced, local));
    if (local != nullptr) GifFreeMapObject(local);
    // An interlaced image's rows go in the order of its passes.
    std::vector<int> rows;
    if (image.interlaced) {
      // For 9 rows this gives 0, 8, 4, 2, 6, 1, 3, 5, 7.
      for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < image.height; y += step) rows.push_back(y);
      }
    } else {
      for (int y = 0; y < image.height; ++y) rows.push_back(y);
    }
    for (const int y : rows) {
      // A copy, since EGifPutLine takes a mutable pointer and masks the pixels in place.
      Bytes line(image.pixels.begin() + y * image.width, image.pixels.begin() + (y + 1) * image.width);
      Check(EGifPutLine(gif, line.data(), image.width));
    }
  }
  Check(EGifCloseFile(gif, &error));
  return out;
}

}  // namespace pellmire::pack::testing_gif
