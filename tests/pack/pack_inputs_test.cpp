// The decoders of pellmire-pack's inputs: good files of every kind give their frames and colour
// tables; damaged and oversized ones give one reason and allocate nothing they claim; atlases in
// both forms; the budget shared by inputs decoded side by side.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "codecs/bmp/bmp_file.h"
#include "codecs/png/png_encoder.h"
#include "pack/atlas_input.h"
#include "pack/decode_input.h"
#include "tests/pack/gif_fixture.h"
#include "tests/support/test_support.h"
#include "tools/spr_builder.h"

namespace pellmire::pack {
namespace {

using testing_gif::GifImage;
using testing_gif::GifOf;

// A view, not a copy: the string must outlive it. A temporary made in a call's argument lives
// until that call returns, which is long enough.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Decoded inputs hold their bytes in the budget until they go, so it outlives them all.
DecodeBudget gigabyte(std::uint64_t{1} << 30);

// Decodes under the shared budget with the name "in", and replaces why on each call, successful or
// not, so a reason from an earlier call never lingers.
std::optional<DecodedInput> Decode(const Bytes& bytes, std::string& why, bool composite = false) {
  DecodeFailure failure;
  auto decoded = DecodeBytes(bytes, "in", {composite}, gigabyte, failure);
  why = failure.why;
  return decoded;
}

// Highest byte first, as PNG stores its numbers: 100000 is 0x000186A0 and goes out as 00 01 86 A0.
void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers the type and the data. That is why start
// is taken after the length is written. type must have at least four characters.
void PngChunk(Bytes& out, const char* type, const Bytes& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A PNG whose header claims this size and colour type, with no image data.
Bytes PngClaiming(std::uint32_t width, std::uint32_t height, std::uint8_t colourType) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, width);
  Put32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, colourType, 0, 0, 0});
  PngChunk(png, "IHDR", ihdr);
  // Colour type 3 means palette indexes, and such a PNG needs a PLTE before its IDAT. 12 bytes
  // make four colours.
  if (colourType == 3) PngChunk(png, "PLTE", Bytes(12, 7));
  // A zlib header and an empty final block: the stream starts properly but unpacks to no rows. A
  // header that passes the size limit therefore fails later, for want of image data.
  PngChunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00});
  PngChunk(png, "IEND", {});
  return png;
}

// The kind stays at PngImage's default. pixels must hold w x h indexes, since the encoder's result
// is dereferenced unchecked.
Bytes IndexedPng(std::int32_t w, std::int32_t h, const Bytes& pixels) {
  PngImage image;
  image.width = w;
  image.height = h;
  image.pixels = pixels;
  const Bytes ramp = testing_support::RampRgbTable();
  std::copy(ramp.begin(), ramp.end(), image.palette.begin());
  std::string why;
  return *EncodePng(image, why);
}

// The project's BMP writer's file of a frame, with the ramp palette.
Bytes Bmp(std::int16_t w, std::int16_t h, const Bytes& topFirst) {
  // The art goes through LoadArt first because the BMP writer takes a loaded sprite's header and
  // frame, not bare pixels.
  const testing_support::Sprite s = testing_support::LoadArt({{w, h, topFirst, {}}});
  std::string why;
  return *BmpFileBytes(s.header, s.frames[0], why);
}

// Red wraps past entry 6 (7 x 40 = 280 becomes 24), but green falls by one each time, so up to 256
// entries all differ. For a GIF, n must be a power of two.
std::vector<testing_gif::Colour> Colours(int n) {
  std::vector<testing_gif::Colour> table;
  for (int i = 0; i < n; ++i)
    table.push_back({static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i), 9});
  return table;
}

TEST(PackInputs, GoodFilesOfEveryKindGiveTheirFramesAndColours) {
  std::string why;
  // 250 needs the full 8 bits, and a 0 at each end shows that the transparent index stays an
  // index.
  const Bytes pixels = {0, 1, 2, 3, 250, 0};
  // An indexed PNG of the project's encoder: its indexes, its 256 colours, index 0 transparent.
  auto png = Decode(IndexedPng(3, 2, pixels), why);
  ASSERT_TRUE(png) << why;
  ASSERT_EQ(png->frames.size(), 1u);
  EXPECT_EQ(png->frames[0].pixels, pixels);
  EXPECT_FALSE(png->frames[0].truecolour);
  EXPECT_EQ(png->tables[0].count, 256);
  EXPECT_EQ(png->tables[0].colours[0].a, 0);
  EXPECT_EQ(png->tables[0].colours[2].r, 2);
  EXPECT_EQ(png->tables[0].colours[2].a, 255);

  // An RGBA PNG: its colours as they are.
  PngImage rgba;
  rgba.kind = PngImage::Kind::Rgba;
  rgba.width = 2;
  rgba.height = 1;
  rgba.pixels = {1, 2, 3, 255, 4, 5, 6, 0};
  auto truecolour = Decode(*EncodePng(rgba, why), why);
  ASSERT_TRUE(truecolour) << why;
  EXPECT_TRUE(truecolour->frames[0].truecolour);
  EXPECT_EQ(truecolour->frames[0].pixels, rgba.pixels);

  // The project's BMP, bottom-up; the same turned top-down (negative height), and with the OS/2
  // core header (12 bytes, 3-byte colour entries).
  const Bytes bottomUp = Bmp(3, 2, pixels);
  Bytes topDown = bottomUp;
  const std::int32_t minus2 = -2;
  // Byte 22 is the height: 14 bytes of file header, then 8 into the info header. A negative height
  // means the top row is stored first.
  std::memcpy(topDown.data() + 22, &minus2, 4);
  // The pixels start at 14 + 40 + 256 x 4 = 1078. A row of 3 is padded to 4 bytes, so swapping
  // 1078 to 1081 with 1082 to 1085 reverses the two rows to match the new height.
  std::swap_ranges(topDown.begin() + 1078, topDown.begin() + 1082, topDown.begin() + 1082);
  Bytes core(bottomUp.begin(), bottomUp.begin() + 14);
  // The core header in 16-bit fields after its own size: width 3, height 2, one plane, 8 bits a
  // pixel.
  core.insert(core.end(), {12, 0, 0, 0, 3, 0, 2, 0, 1, 0, 8, 0});
  for (int i = 0; i < 256; ++i)
    core.insert(core.end(), bottomUp.begin() + 54 + 4 * i, bottomUp.begin() + 54 + 4 * i + 3);
  // The pixels now start at 14 + 12 + 256 x 3 = 794, so the offset at byte 10, copied from the
  // longer file, has to be replaced before the rows are added.
  const std::uint32_t offset = static_cast<std::uint32_t>(core.size());
  std::memcpy(core.data() + 10, &offset, 4);
  core.insert(core.end(), bottomUp.begin() + 1078, bottomUp.end());
  // The casts give the list one element type: bottomUp is const and the other two are not.
  for (const Bytes* bmp : {&bottomUp, static_cast<const Bytes*>(&topDown), static_cast<const Bytes*>(&core)}) {
    auto decoded = Decode(*bmp, why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_EQ(decoded->frames[0].pixels, pixels);
    EXPECT_EQ(decoded->tables[0].count, 256);
    EXPECT_EQ(decoded->tables[0].colours[5].r, 5);
  }
  // Run-length encoded, bottom row first: a run, then the end of the row; 3 pixels as they are
  // (padded to 4 bytes); a move right by 2, a run cut off at the row's end, the end of the image.
  Bytes rle(Bmp(4, 3, Bytes(12, 0)));
  // Cuts off the plain pixels but keeps the headers and the palette, so the records added below
  // start where the offset already points.
  rle.resize(1078);
  // Byte 30 is the compression field, and 1 is BI_RLE8.
  rle[30] = 1;
  // 03 05 writes 5 5 5 in the bottom row. 00 03 copies 1 2 3 and skips a padding byte. 00 02 02 00
  // moves right by 2, and 05 09 asks for five 9s where two fit. 00 01 ends the image. Pixels that
  // no record reaches stay 0, as the first two of the top row do.
  rle.insert(rle.end(), {0x03, 0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00,
                         0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x05, 0x09, 0x00, 0x01});
  auto runs = Decode(rle, why);
  ASSERT_TRUE(runs) << why;
  EXPECT_EQ(runs->frames[0].pixels, (Bytes{0, 0, 9, 9, 1, 2, 3, 0, 5, 5, 5, 0}));
  // The same in 4 bits (BI_RLE4: a run's two indexes alternate, 3 pixels as they are take 2
  // bytes) and 1 bit a pixel (uncompressed, the first pixel in the highest bit, rows of 4 bytes).
  Bytes rle4(rle.begin(), rle.begin() + 54 + 64);
  // Byte 28 is the bits a pixel, 30 the compression (2 is BI_RLE4), 10 the pixel offset and 46 the
  // number of colours. The old offset, 1078, is 0x0436, so its second byte must be cleared as well
  // to give 54 + 64 = 118.
  rle4[28] = 4;
  rle4[30] = 2;
  rle4[10] = 54 + 64;
  rle4[11] = 0;
  rle4[46] = 16;
  rle4[47] = 0;
  // 03 57 alternates the halves of 57 to give 5 7 5. In 00 03 12 30 the three indexes are 1, 2, 3
  // and the last half byte is unused.
  rle4.insert(rle4.end(), {0x03, 0x57, 0x00, 0x00, 0x00, 0x03, 0x12, 0x30, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x05,
                           0x99, 0x00, 0x01});
  runs = Decode(rle4, why);
  ASSERT_TRUE(runs) << why;
  EXPECT_EQ(runs->frames[0].pixels, (Bytes{0, 0, 9, 9, 1, 2, 3, 0, 5, 7, 5, 0}));
  EXPECT_EQ(runs->tables[0].count, 16);
  // Two colours of 4 bytes follow the 54 bytes of headers, so the pixels start at 62.
  Bytes mono(rle.begin(), rle.begin() + 54 + 8);
  mono[28] = 1;
  mono[30] = 0;
  mono[10] = 54 + 8;
  mono[11] = 0;
  mono[46] = mono[47] = 0;  // 0: as many colours as the bits allow
  // Bottom row first: 0x90 is 1001, 0x60 is 0110 and 0xF0 is 1111, which puts 1111 at the start of
  // the result. Only the high four bits of each row are pixels.
  mono.insert(mono.end(), {0x90, 0, 0, 0, 0x60, 0, 0, 0, 0xF0, 0, 0, 0});
  const auto bits = Decode(mono, why);
  ASSERT_TRUE(bits) << why;
  EXPECT_EQ(bits->frames[0].pixels, (Bytes{1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1}));
  EXPECT_EQ(bits->tables[0].count, 2);

  // A GIF: each image a frame of its own size, interlaced rows in place, a local table.
  Bytes tall(9 * 2);
  // Rows two pixels wide alternate between 0 1 and 2 3. Stored in interlaced order, rows 0 and 8
  // come first and are alike, so a decoder that kept that order would put 0 1 where row 1 needs 2
  // 3.
  for (std::size_t i = 0; i < tall.size(); ++i) tall[i] = static_cast<std::uint8_t>(i % 4);
  // The second image sits at 5, 5 but comes out 3 x 2, because composite is off. Its index 250
  // needs the local table of 256; the global one has four colours.
  auto gif = Decode(GifOf(8, 9, Colours(4),
                          {{0, 0, 2, 9, 1, -1, tall, std::nullopt, true},
                           {5, 5, 3, 2, 2, 1, pixels, std::optional(Colours(256)), false}}),
                    why);
  ASSERT_TRUE(gif) << why;
  ASSERT_EQ(gif->frames.size(), 2u);
  EXPECT_EQ(gif->frames[0].pixels, tall);
  EXPECT_EQ(gif->frames[1].pixels, pixels);
  EXPECT_EQ(gif->frames[1].name, "image 2");
  // A frame names its table by index, so images with the global and a local table can stand in one
  // input.
  EXPECT_EQ(gif->tables[static_cast<std::size_t>(gif->frames[0].table)].count, 4);
  const ColourTable& local = gif->tables[static_cast<std::size_t>(gif->frames[1].table)];
  EXPECT_EQ(local.count, 256);
  EXPECT_EQ(local.colours[1].a, 0);  // its transparent index

  // An SPR: its frames, its palette bytes with their fourth byte.
  Bytes palette = tools::RampFilePalette();
  // Byte 7 is the fourth byte of colour 1. Setting it shows that the palette is kept whole, not
  // rebuilt from three channels.
  palette[7] = 0x42;
  auto spr = Decode(tools::BuildSpr({{3, 2, pixels, {}}, {1, 1, {9}, {}}}, palette), why);
  ASSERT_TRUE(spr) << why;
  ASSERT_EQ(spr->frames.size(), 2u);
  EXPECT_EQ(spr->frames[0].pixels, pixels);
  EXPECT_EQ(spr->frames[1].name, "frame 2");
  ASSERT_TRUE(spr->sprPalette);
  EXPECT_EQ(Bytes(spr->sprPalette->begin(), spr->sprPalette->end()), palette);
}

TEST(PackInputs, DamagedAndOversizedFilesGiveAReasonAndAllocateNothing) {
  const Bytes png = IndexedPng(3, 2, {0, 1, 2, 3, 250, 0});
  Bytes badCrc = png;
  // The offset is 8 bytes of signature, 4 of length, 4 of type and 13 of data: 29. One flipped bit
  // is enough to fail the check.
  badCrc[29] ^= 1;  // IHDR's CRC
  const Bytes gif = GifOf(3, 2, Colours(4), {{0, 0, 3, 2, 0, -1, {0, 1, 2, 3, 0, 1}, std::nullopt, false}});
  Bytes badLzw = gif;
  // The file ends with the empty block that closes the image data and the trailer, one byte each,
  // so both are stepped over first.
  const std::size_t data = badLzw.size() - 1 - 1 - 5;  // inside the image data, before its last block
  for (std::size_t i = data; i < data + 4; ++i) badLzw[i] = 0xFF;
  // The screen is 65535 x 65535 and the flag byte 0x00 says no global table follows. The image
  // then claims the same size, with 0x80 for a local table.
  Bytes hugeGif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0, 0};
  hugeGif.insert(hugeGif.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80});
  hugeGif.insert(hugeGif.end(), 6, 0);  // a two-colour local table
  hugeGif.insert(hugeGif.end(), {0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
  // 13 bytes of header and screen descriptor and 12 of the four-colour table, then the trailer at
  // once: a well-formed GIF without an image.
  Bytes noImages(gif.begin(), gif.begin() + 13 + 12);
  noImages.push_back(0x3B);
  const Bytes bmp = Bmp(5, 3, Bytes(15, 1));
  // Each copy has one field changed. Compression 2 is the 4-bit run-length form, which does not go
  // with the 8 bits this header still states.
  Bytes bmp24 = bmp, rle = bmp, bmpHuge = bmp;
  bmp24[28] = 24;
  rle[30] = 2;
  Bytes rleCut(bmp.begin(), bmp.begin() + 1078);
  rleCut[30] = 1;
  // The last record promises three indexes and the file ends after one, so a reader that trusted
  // the count would run past the end.
  rleCut.insert(rleCut.end(), {0x03, 0x05, 0x00, 0x00, 0x00, 0x03, 0x01});
  const std::int32_t huge = 100000;
  // Bytes 18 and 22 are the width and the height.
  std::memcpy(bmpHuge.data() + 18, &huge, 4);
  std::memcpy(bmpHuge.data() + 22, &huge, 4);
  const Bytes spr = tools::BuildSpr({{3, 2, {1, 2, 3, 4, 5, 6}, {}}}, tools::RampFilePalette());

  // The last field of a case is composite. The claimed sizes: 100000 x 100000 indexes are 10^10
  // bytes or 9.3 GB, and 40000 x 40000 RGB pixels at four bytes each are 5.96 GB, shown as 6. The
  // huge GIF serves twice, at 4 GB for its image and 8 GB for its composited screen. The huge BMP
  // is refused for the bytes its file lacks, not for the limit.
  const std::vector<std::tuple<const char*, Bytes, std::string, bool>> cases = {
      {"PNG claiming 100000 x 100000", PngClaiming(100000, 100000, 3),
       "the PNG is 100000 x 100000 pixels: decoded, it would take 9.3 GB of memory; the limit is 1 GB", false},
      {"RGB PNG claiming 40000 x 40000", PngClaiming(40000, 40000, 2),
       "the PNG is 40000 x 40000 pixels: decoded, it would take 6 GB of memory; the limit is 1 GB", false},
      {"PNG cut short", Bytes(png.begin(), png.end() - 20), "the PNG is damaged: the file ends inside the image",
       false},
      {"PNG with a bad CRC", badCrc, "the PNG is damaged: IHDR: CRC error", false},
      {"PNG of no data", PngClaiming(4, 4, 3), "the PNG is damaged: Not enough image data", false},
      {"GIF with a bad LZW stream", badLzw, "the GIF is damaged at image 1: ", false},
      {"GIF cut short", Bytes(gif.begin(), gif.end() - 3), "the GIF is damaged at image 1: ", false},
      {"GIF image of 65535 x 65535", hugeGif,
       "the GIF's image 1 is 65535 x 65535 pixels: decoded, it would take 4 GB of memory; the limit is 1 GB", false},
      {"GIF screen of 65535 x 65535", hugeGif,
       "the GIF's screen is 65535 x 65535 pixels: decoded, it would take 8 GB of memory; the limit is 1 GB", true},
      {"GIF of no images", noImages, "the GIF holds no images", false},
      {"24-bit BMP", bmp24,
       "it is a 24-bit BMP, of colours; pellmire-pack reads BMP files of palette indexes (8, 4 or 1 bits a pixel)",
       false},
      {"8-bit BMP in RLE4", rle,
       "it is a BMP compressed in a way of its own (2); pellmire-pack reads uncompressed and run-length encoded "
       "palette BMP files",
       false},
      {"RLE8 BMP cut short", rleCut, "the BMP is damaged: its run-length encoded pixels end inside a record", false},
      {"BMP cut short", Bytes(bmp.begin(), bmp.end() - 1), "the BMP is damaged: the file ends inside its 5 x 3 pixels",
       false},
      {"BMP claiming 100000 x 100000", bmpHuge, "the BMP is damaged: the file ends inside its 100000 x 100000 pixels",
       false},
      {"BMP headers cut", Bytes(bmp.begin(), bmp.begin() + 30), "the BMP is damaged: the file ends inside its headers",
       false},
      {"SPR cut short", Bytes(spr.begin(), spr.begin() + 12),
       "The file is 12 bytes long, shorter than the 1024-byte palette it must end with.", false},
      {"not an image",
       {'h', 'e', 'l', 'l', 'o'},
       "it is not a PNG, GIF, BMP or SPR file, nor a JSON atlas of a sprite sheet",
       false},
  };
  for (const auto& [what, bytes, reason, composite] : cases) {
    std::string why;
    EXPECT_FALSE(Decode(bytes, why, composite)) << what;
    // Only the start is compared, since the two reasons that end in a colon go on with a detail
    // that is not fixed here.
    EXPECT_TRUE(why.starts_with(reason)) << what << ": " << why;
  }
}

TEST(PackAtlas, ArrayAndHashFormsTrimmedFramesAndTheirOrder) {
  // Both forms list "b" before "a", so a reader that sorted the keys of the hash form would swap
  // the frames and fail.
  const std::string array = R"({"frames": [
      {"filename": "b", "frame": {"x": 2, "y": 0, "w": 2, "h": 2}, "rotated": false, "trimmed": false},
      {"filename": "a", "frame": {"x": 0, "y": 1, "w": 1, "h": 1}, "trimmed": true,
       "spriteSourceSize": {"x": 1, "y": 2, "w": 1, "h": 1}, "sourceSize": {"w": 3, "h": 4}}],
    "meta": {"image": "sheet.png", "size": {"w": 4, "h": 2}}})";
  const std::string hash = R"({"frames": {
      "b": {"frame": {"x": 2, "y": 0, "w": 2, "h": 2}},
      "a": {"frame": {"x": 0, "y": 1, "w": 1, "h": 1}, "trimmed": true,
            "spriteSourceSize": {"x": 1, "y": 2, "w": 1, "h": 1}, "sourceSize": {"w": 3, "h": 4}}}})";
  // The sheet's rows are 1 2 3 4 and 5 6 7 8. Frame "b" at 2, 0 is therefore 3 4 7 8, and "a" at
  // 0, 1 is the single 5.
  const Bytes sheet = IndexedPng(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  for (const std::string* text : {&array, &hash}) {
    std::string why;
    const auto atlas = ParseAtlas(*text, why);
    ASSERT_TRUE(atlas) << why;
    // The hash text has no "meta", so only the array form names its sheet.
    EXPECT_EQ(atlas->image, text == &array ? "sheet.png" : "");
    DecodeBudget budget(1 << 20);
    bool sheetAtFault = true;
    const auto frames = DecodeSheet(*atlas, sheet, budget, why, sheetAtFault);
    ASSERT_TRUE(frames) << why;
    ASSERT_EQ(frames->frames.size(), 2u);
    EXPECT_EQ(frames->frames[0].name, "frame 1 (\"b\")");
    Bytes scratch;
    // Copies the pixels out at once, because both calls share the one scratch buffer.
    const auto pixels = [&](std::size_t k) {
      const auto span = FramePixels(*frames, frames->frames[k], scratch);
      return Bytes(span.begin(), span.end());
    };
    EXPECT_EQ(pixels(0), (Bytes{3, 4, 7, 8}));
    EXPECT_EQ(frames->frames[1].width, 3);
    EXPECT_EQ(frames->frames[1].height, 4);
    // Column 1 of row 2 in a frame 3 wide is 2 x 3 + 1 = 7, so the 5 is the eighth value and the
    // trimmed margin is index 0.
    EXPECT_EQ(pixels(1), (Bytes{0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0}));  // put back at 1, 2
    EXPECT_EQ(frames->tables[0].count, 256);
  }
  // With no image named, a json extension in either case becomes png, and another extension gets
  // .png added. A relative image is taken from the atlas's folder, not the working directory; an
  // absolute one stays as it is.
  EXPECT_EQ(SheetPath("art/walk.JSON", ""), "art/walk.png");
  EXPECT_EQ(SheetPath("art/walk.json", "sheets/w.png"), "art/sheets/w.png");
  EXPECT_EQ(SheetPath("walk.json", "/abs/w.png"), "/abs/w.png");
  EXPECT_EQ(SheetPath("walk.atlas", ""), "walk.atlas.png");
}

TEST(PackAtlas, ProblemsAreNamedByTheirEntry) {
  // 70 arrays inside the outer object pass the limit of 64 levels, while the brackets still match,
  // so the depth is the only thing wrong with the text.
  std::string deep(70, '[');
  deep = R"({"frames": )" + deep + std::string(70, ']') + "}";
  // Wraps the fields of one frame in an otherwise good atlas, so each reason starts with frame 1
  // and its name "w".
  const auto entry = [](const std::string& body) { return R"({"frames": [{"filename": "w", )" + body + "}]}"; };
  // The unfinished text is 12 characters long, so its error is at column 13. -4 is a whole number
  // and fails later, as a size, while 1.5, "4" and 9999999999, which is beyond 32 bits, fail as
  // numbers. The trimmed frame is 2 wide at 1, so it ends at 3 in a source of 2.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"frames\": [",
       "the atlas is not valid JSON: parse error at line 1, column 13: syntax error while parsing value"},
      {deep, "the atlas nests deeper than 64 levels"},
      {"[1, 2]", "it is not a sprite-sheet atlas: it has no \"frames\" array or object"},
      {R"({"frames": 3})", "it is not a sprite-sheet atlas: it has no \"frames\" array or object"},
      {R"({"frames": [7]})", "frame 1 is not a JSON object"},
      {entry(R"("x": 1)"), "frame 1 (\"w\") has no \"frame\" object"},
      {entry(R"("frame": {"x": 0, "y": 0, "w": -4, "h": 2})"), "frame 1 (\"w\"): its \"frame\" is -4 x 2 pixels"},
      {entry(R"("frame": {"x": 0, "y": 0, "w": 1.5, "h": 2})"),
       "frame 1 (\"w\"): \"frame\".\"w\" is not a whole number of pixels"},
      {entry(R"("frame": {"x": 0, "y": 0, "w": "4", "h": 2})"),
       "frame 1 (\"w\"): \"frame\".\"w\" is not a whole number of pixels"},
      {entry(R"("frame": {"x": 0, "y": 0, "w": 9999999999, "h": 2})"),
       "frame 1 (\"w\"): \"frame\".\"w\" is not a whole number of pixels"},
      {entry(R"("frame": {"x": 0, "y": 0, "h": 2})"), "frame 1 (\"w\") has no \"frame\".\"w\""},
      {entry(R"("frame": {"x": 0, "y": 0, "w": 2, "h": 2}, "rotated": true)"),
       "frame 1 (\"w\") is rotated in the sheet; pellmire-pack reads frames stored upright"},
      {entry(R"("frame": {"x": 0, "y": 0, "w": 2, "h": 2}, "trimmed": true, "sourceSize": {"w": 2, "h": 2},
                "spriteSourceSize": {"x": 1, "y": 0, "w": 2, "h": 2})"),
       "frame 1 (\"w\"): its 2 x 2 pixels at 1, 0 lie outside its 2 x 2 source"},
      {entry(R"("frame": {"x": 0, "y": 0, "w": 2, "h": 2}, "trimmed": true)"),
       "frame 1 (\"w\") has no \"sourceSize\" object"},
  };
  for (const auto& [text, reason] : cases) {
    std::string why;
    EXPECT_FALSE(ParseAtlas(text, why)) << text;
    EXPECT_TRUE(why.starts_with(reason)) << why;
  }
  // A rectangle outside the sheet is found against the sheet.
  std::string why;
  // 3 + 2 = 5 passes the sheet's width of 4, but the atlas text alone does not say how wide the
  // sheet is, so parsing has to succeed.
  const auto atlas = ParseAtlas(entry(R"("frame": {"x": 3, "y": 0, "w": 2, "h": 2})"), why);
  ASSERT_TRUE(atlas) << why;
  DecodeBudget budget(1 << 20);
  // Starts as true so that the false expected below can only come from the call.
  bool sheetAtFault = true;
  EXPECT_FALSE(DecodeSheet(*atlas, IndexedPng(4, 2, Bytes(8, 1)), budget, why, sheetAtFault));
  EXPECT_FALSE(sheetAtFault);
  EXPECT_EQ(why, "frame 1 (\"w\"): its rectangle of 2 x 2 pixels at 3, 0 lies outside the 4 x 2 sheet");
  // The same atlas with a sheet that is only a GIF signature: now the sheet is to blame, and the
  // flag must turn from false to true. This is how a caller knows which of the two files to name.
  EXPECT_FALSE(DecodeSheet(*atlas, AsBytes("GIF89a"), budget, why, sheetAtFault));
  EXPECT_TRUE(sheetAtFault);
}

// Inputs decoded side by side: one that would not fit beside another waits for it; one that
// would not fit at all is refused at once; bytes taken come back when the hold goes.
TEST(PackBudget, InputsSideBySideNeverHoldMoreThanTheBudget) {
  // The numbers are chosen so that each step is decided by the sum: 600 + 300 leaves 100 free, too
  // little for the 200 the second thread asks for.
  DecodeBudget budget(1000);
  BudgetHold first;
  ASSERT_EQ(first.Take(budget, 600), "");
  EXPECT_EQ(first.Take(budget, 300), "");  // a hold that has bytes never waits
  BudgetHold refused;
  // 1001 is more than the whole budget, so waiting could never help. If it waited, the test would
  // hang here, as this thread is the one that holds the 900.
  EXPECT_EQ(refused.Take(budget, 1001), "decoded, it would take 1001 bytes of memory; the limit is 1000 bytes");
  // Atomic, since this thread reads it while the other may be writing it.
  std::atomic<bool> taken = false;
  std::thread second([&] {
    BudgetHold hold;
    EXPECT_EQ(hold.Take(budget, 200), "");
    taken = true;
  });
  // Gives the other thread time to reach its Take. If it starts late, taken is still false, so a
  // slow machine cannot fail the check; it can only make it weaker.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken);
  // Replacing the hold gives its 900 bytes back and wakes the waiting thread. It has to come
  // before the join, or the two threads would wait for each other.
  first = BudgetHold();
  second.join();
  EXPECT_TRUE(taken);
  BudgetHold all;
  // Needs both the 900 and the 200 returned, the latter when the other thread's hold went out of
  // scope. A single byte kept back would leave this call waiting.
  EXPECT_EQ(all.Take(budget, 1000), "");  // everything came back
}

}  // namespace
}  // namespace pellmire::pack
