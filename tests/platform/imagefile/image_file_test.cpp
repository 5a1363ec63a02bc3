/*
 * Round-trip and conversion tests for the image file library. Test helpers encode a known ARGB
 * image as PNG, BMP, TGA, DIB, JPEG or DDS bytes. The header reader must then describe it, and the
 * loader, driven by LoadOptions, must give back the pixels, converted, cropped, scaled or with a
 * mip chain as asked. Expected values are either the generated source itself or hand-worked
 * numbers, so a mismatch points to one stage. DDS cases also cover block-compressed formats,
 * foreign channel masks and six-face cube maps, and the last test maps file names to kinds by
 * extension.
 */
#include "platform/imagefile/image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/platform/imagefile/image_test_support.h"

namespace vexlor::platform::imagefile {
namespace {

using test::argbImage;
using test::Bytes;
using test::encode;
using test::pixels;

// Every channel different and alpha varied, so swapped channels or rows show.
Image pattern(uint32_t w, uint32_t h, bool opaque) {
  // Alpha steps through six values from 0x40 to 0xE0 along diagonals unless opaque. Red, green and
  // blue follow x, y and a mix of both.
  return argbImage(w, h, [&](uint32_t x, uint32_t y) {
    const uint32_t a = opaque ? 0xFF : 0x40 + 0x20 * ((x + y) % 6);
    return a << 24 | (x * 40 + 7) << 16 | (y * 50 + 3) << 8 | ((x * 13 + y * 29) & 0xFF);
  });
}

// Reports the loader's error through a non-fatal expectation, so callers can ASSERT on the result
// and still see the message.
bool load(const Bytes& file, const LoadOptions& options, Image& out) {
  std::string error;
  const bool ok = loadMemory(file.data(), file.size(), options, out, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// Forces conversion to 32-bit ARGB so pixels() can compare whole words. With default options a DDS
// load keeps the file's own format, as the compressed test shows.
LoadOptions asArgb() {
  LoadOptions o;
  o.format = PixelFormat::A8R8G8B8;
  return o;
}

// Largest absolute difference in any of the four 8-bit lanes over all pixels. b must be at least
// as long as a, since only a's size bounds the loop.
int maxChannelDiff(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int s = 0; s < 32; s += 8)
      worst = std::max(worst, std::abs(int((a[i] >> s) & 0xFF) - int((b[i] >> s) & 0xFF)));
  return worst;
}

TEST(ImageFileRoundTrip, LosslessKindsLoadPixelExact) {
  struct Case {
    FileKind kind;
    bool opaque;
    PixelFormat infoFormat;
  };
  // Opaque sources are relabelled X8R8G8B8 and must be reported that way by the header reader;
  // those with varied alpha as A8R8G8B8.
  const Case cases[] = {
      {FileKind::Png, false, PixelFormat::A8R8G8B8}, {FileKind::Png, true, PixelFormat::X8R8G8B8},
      {FileKind::Bmp, false, PixelFormat::A8R8G8B8}, {FileKind::Bmp, true, PixelFormat::X8R8G8B8},
      {FileKind::Tga, false, PixelFormat::A8R8G8B8}, {FileKind::Tga, true, PixelFormat::X8R8G8B8},
      {FileKind::Dib, false, PixelFormat::A8R8G8B8}, {FileKind::Dib, true, PixelFormat::X8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << (c.opaque ? " opaque" : " alpha"));
    Image source = pattern(5, 3, c.opaque);  // odd width exercises row padding
    if (c.opaque) source.format = PixelFormat::X8R8G8B8;
    const Bytes file = encode(c.kind, source);
    ASSERT_FALSE(file.empty());

    ImageInfo info;
    std::string error;
    ASSERT_TRUE(readInfoMemory(file.data(), file.size(), info, error)) << error;
    EXPECT_EQ(info.kind, c.kind == FileKind::Dib ? FileKind::Bmp : c.kind);
    EXPECT_EQ(info.width, 5u);
    EXPECT_EQ(info.height, 3u);
    EXPECT_EQ(info.format, c.infoFormat);

    Image loaded;
    ASSERT_TRUE(load(file, asArgb(), loaded));
    ASSERT_EQ(loaded.levels.size(), 1u);
    // Compared with a fresh copy of the pattern, since source has had its format relabelled.
    EXPECT_EQ(pixels(loaded.levels[0]), pixels(pattern(5, 3, c.opaque).levels[0]));
  }
}

TEST(ImageFileRoundTrip, FilesOnDiskWithWindowsStyleNames) {
  // mkdtemp replaces the six X's to make a fresh directory, which is removed at the end.
  char dir[] = "/tmp/vexlor_imagefile_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/Shot.PNG";
  std::string error;
  ASSERT_TRUE(saveFile(path, FileKind::Png, pattern(3, 2, false), error)) << error;

  ImageInfo info;
  // The file was saved as Shot.PNG, so this lookup through a backslash and a lower-case name must
  // tolerate both.
  ASSERT_TRUE(readInfoFile(std::string(dir) + "\\shot.png", info, error)) << error;
  EXPECT_EQ(info.kind, FileKind::Png);
  Image loaded;
  ASSERT_TRUE(loadFile(path, asArgb(), loaded, error)) << error;
  EXPECT_EQ(pixels(loaded.levels[0]), pixels(pattern(3, 2, false).levels[0]));

  EXPECT_FALSE(loadFile(std::string(dir) + "/missing.png", {}, loaded, error));
  // The error for a missing file must name that file.
  EXPECT_NE(error.find("missing.png"), std::string::npos);
  std::remove(path.c_str());
  rmdir(dir);
}

TEST(ImageFileRoundTrip, JpegStaysClose) {
  // Ramps of 8 per pixel in red and green with blue fixed. At quality 95 every channel must come
  // back within 8.
  const Image source = argbImage(16, 16, [](uint32_t x, uint32_t y) { return 0xFF000000u | x * 8 << 16 | y * 8 << 8 | 0x80; });
  SaveOptions options;
  options.jpegQuality = 95;
  const Bytes file = encode(FileKind::Jpeg, source, options);
  ImageInfo info;
  std::string error;
  ASSERT_TRUE(readInfoMemory(file.data(), file.size(), info, error)) << error;
  EXPECT_EQ(info.kind, FileKind::Jpeg);
  // JPEG stores no alpha, so the header reports X8R8G8B8.
  EXPECT_EQ(info.format, PixelFormat::X8R8G8B8);
  Image loaded;
  ASSERT_TRUE(load(file, asArgb(), loaded));
  EXPECT_LE(maxChannelDiff(pixels(loaded.levels[0]), pixels(source.levels[0])), 8);
}

TEST(ImageFileDds, UncompressedRoundTripKeepsFormatLevelsAndPixels) {
  // Each format is reached by loading the PNG pattern converted into it with mipLevels 0, which
  // asks for the whole chain: 6 × 4, 3 × 2, 1 × 1, hence three levels.
  for (PixelFormat format : {PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::R5G6B5,
                             PixelFormat::A4R4G4B4, PixelFormat::L8, PixelFormat::A8L8}) {
    SCOPED_TRACE(int(format));
    // Load the pattern into the format first, so the file's contents are exactly representable.
    Image source;
    LoadOptions options;
    options.format = format;
    options.mipLevels = 0;
    ASSERT_TRUE(load(encode(FileKind::Png, pattern(6, 4, false)), options, source));
    ASSERT_EQ(source.levels.size(), 3u);

    SaveOptions save;
    // Unknown as the DDS format keeps the image's own format in the file instead of converting.
    save.ddsFormat = PixelFormat::Unknown;
    const Bytes file = encode(FileKind::Dds, source, save);
    ImageInfo info;
    std::string error;
    ASSERT_TRUE(readInfoMemory(file.data(), file.size(), info, error)) << error;
    EXPECT_EQ(info.kind, FileKind::Dds);
    EXPECT_EQ(info.format, format);
    EXPECT_EQ(info.mipLevels, 3u);
    EXPECT_EQ(info.width, 6u);

    Image loaded;
    LoadOptions all;
    all.mipLevels = 0;
    ASSERT_TRUE(load(file, all, loaded));
    EXPECT_EQ(loaded.format, format);
    ASSERT_EQ(loaded.levels.size(), 3u);
    // Default format with mipLevels 0 must return the stored format and every level byte for byte.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded.levels[i].bytes, source.levels[i].bytes) << "level " << i;
  }
}

TEST(ImageFileDds, CompressedRoundTripWithinTolerance) {
  // Colour runs along x and alpha along y, the shapes these blocks store well.
  const Image source = argbImage(8, 8, [](uint32_t x, uint32_t y) {
    // Alpha falls by 16 per row, red and green run in opposite directions along x, and blue is
    // fixed.
    return (0xFFu - y * 16) << 24 | (x * 32) << 16 | (0xFF - x * 32) << 8 | 0x60;
  });
  struct Case {
    PixelFormat format;
    int colorTolerance, alphaTolerance;
  };
  // DXT1 holds alpha only as a cut-out, so its alpha tolerance of 255 lets any value pass.
  for (const Case& c : {Case{PixelFormat::Dxt1, 24, 255}, Case{PixelFormat::Dxt3, 24, 8},
                        Case{PixelFormat::Dxt5, 24, 8}}) {
    SCOPED_TRACE(int(c.format));
    SaveOptions save;
    save.ddsFormat = c.format;
    const Bytes file = encode(FileKind::Dds, source, save);
    // 128 bytes of magic and header, then four 4 × 4 blocks for 8 × 8 pixels. At 8 bytes a block
    // for DXT1 and 16 for DXT3 and DXT5 that is 160 or 192 bytes, with no extra mip levels.
    ASSERT_EQ(file.size(), 128u + 4 * (c.format == PixelFormat::Dxt1 ? 8 : 16));
    Image stored, loaded;
    // Default options keep the block format, so this checks the file loads as compressed before it
    // is decoded to ARGB.
    ASSERT_TRUE(load(file, {}, stored));
    EXPECT_EQ(stored.format, c.format);
    ASSERT_TRUE(load(file, asArgb(), loaded));
    const auto got = pixels(loaded.levels[0]), want = pixels(source.levels[0]);
    for (size_t i = 0; i < got.size(); ++i) {
      for (int s = 0; s < 24; s += 8)
        EXPECT_LE(std::abs(int((got[i] >> s) & 0xFF) - int((want[i] >> s) & 0xFF)), c.colorTolerance) << i;
      EXPECT_LE(std::abs(int(got[i] >> 24) - int(want[i] >> 24)), c.alphaTolerance) << i;
    }
  }
}

TEST(ImageFileDds, Dxt1KeepsCutOutPixelsTransparent) {
  // Columns 0 and 1 are fully transparent black and the rest opaque, so the block needs DXT1's
  // transparent index.
  const Image source = argbImage(4, 4, [](uint32_t x, uint32_t) { return x < 2 ? 0u : 0xFF20C040u; });
  SaveOptions save;
  save.ddsFormat = PixelFormat::Dxt1;
  Image loaded;
  ASSERT_TRUE(load(encode(FileKind::Dds, source, save), asArgb(), loaded));
  const auto got = pixels(loaded.levels[0]);
  // Row-major over a 4-wide image, so i % 4 is the column. Transparent pixels must come back as
  // exactly 0, the rest with full alpha.
  for (uint32_t i = 0; i < 16; ++i) {
    if (i % 4 < 2)
      EXPECT_EQ(got[i], 0u) << i;
    else
      EXPECT_EQ(got[i] >> 24, 0xFFu) << i;
  }
}

TEST(ImageFileDds, KnownBlocksDecodeExactly) {
  struct Case {
    const char* name;
    uint32_t fourcc;
    Bytes block;
    std::vector<uint32_t> firstRow;  // indices 0, 1, 2, 3 across the first row
  };
  // In the four-colour case 0xAA and 0x55 are 2/3 and 1/3 of 255. In the DXT5 case 218 and 182 are
  // 6·255/7 and 5·255/7 with the fraction dropped.
  const Case cases[] = {
      // Red and blue endpoints, four-colour mode: thirds in between.
      {"dxt1 four colours", fourCC('D', 'X', 'T', '1'), {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4},
       {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
      // Colour 0 not above colour 1: a midpoint and transparent black.
      {"dxt1 cut-out", fourCC('D', 'X', 'T', '1'), {0x00, 0x00, 0x10, 0x84, 0xE4, 0xE4, 0xE4, 0xE4},
       {0xFF000000, 0xFF848284, 0xFF424142, 0x00000000}},
      // Alpha 255 and 0 with eight-step interpolation: indices 0, 1, 2, 3 -> 255, 0, 218, 182.
      {"dxt5 alpha", fourCC('D', 'X', 'T', '5'),
       {0xFF, 0x00, 0x88, 0x06, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
       {0xFFFFFFFF, 0x00FFFFFF, 0xDAFFFFFF, 0xB6FFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::DdsHeader header;
    header.fourcc = c.fourcc;
    Image loaded;
    ASSERT_TRUE(load(test::ddsFile(header, c.block), asArgb(), loaded));
    const auto got = pixels(loaded.levels[0]);
    // Only the first four pixels are compared, the ones the listed indices select.
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 4), c.firstRow);
  }
}

TEST(ImageFileDds, ForeignLayoutsLoadByTheirMasks) {
  // Blue-first 32-bit pixels, as some tools write them, and a 16-bit R5G6B5 file.
  test::DdsHeader abgr;
  abgr.width = 2;
  abgr.height = 1;
  // Red mask 0xFF and blue mask 0xFF0000, with the header's other masks as they stand, read bytes
  // 11 22 33 44 as red 0x11, green 0x22, blue 0x33 and alpha 0x44, packed as 0x44112233.
  abgr.r = 0xFF;
  abgr.b = 0xFF0000;
  Image loaded;
  ASSERT_TRUE(load(test::ddsFile(abgr, {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD}), asArgb(), loaded));
  EXPECT_EQ(pixels(loaded.levels[0]), (std::vector<uint32_t>{0x44112233, 0xDDAABBCC}));

  test::DdsHeader r565;
  r565.width = 2;
  r565.height = 1;
  r565.bits = 16;
  r565.pfFlags = 0x40;
  r565.r = 0xF800;
  r565.g = 0x07E0;
  r565.b = 0x001F;
  r565.a = 0;
  ImageInfo info;
  std::string error;
  // Little-endian 0xF800 is full red. 0x4102 splits into red 8 of 31, green 8 of 63 and blue 2 of
  // 31, which widen to 0x42, 0x20 and 0x10.
  const Bytes file = test::ddsFile(r565, {0x00, 0xF8, 0x02, 0x41});
  ASSERT_TRUE(readInfoMemory(file.data(), file.size(), info, error));
  EXPECT_EQ(info.format, PixelFormat::R5G6B5);
  ASSERT_TRUE(load(file, asArgb(), loaded));
  EXPECT_EQ(pixels(loaded.levels[0]), (std::vector<uint32_t>{0xFFFF0000, 0xFF422010}));
}

TEST(ImageFileDds, CubeMapsKeepSixFaces) {
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  Image cube;
  cube.format = PixelFormat::A8R8G8B8;
  cube.width = cube.height = 4;
  // Six solid 4 × 4 faces. generateMipChain adds 2 × 2 and 1 × 1 to each, so the file holds three
  // levels per face.
  for (uint32_t c : colours) cube.faces.push_back(argbImage(4, 4, [c](uint32_t, uint32_t) { return c; }).levels);
  std::string error;
  ASSERT_TRUE(generateMipChain(cube, 0, error)) << error;
  const Bytes file = encode(FileKind::Dds, cube);

  ImageInfo info;
  ASSERT_TRUE(readInfoMemory(file.data(), file.size(), info, error)) << error;
  EXPECT_TRUE(info.cube);
  EXPECT_EQ(info.mipLevels, 3u);

  LoadOptions options;
  options.cube = true;
  options.mipLevels = 0;
  Image loaded;
  ASSERT_TRUE(load(file, options, loaded));
  ASSERT_EQ(loaded.faces.size(), 6u);
  // Loaded as a cube, the pixels live in faces and levels stays empty. Level 2 of each face is its
  // single 1 × 1 pixel, still the face colour.
  EXPECT_TRUE(loaded.levels.empty());
  for (size_t f = 0; f < 6; ++f) {
    ASSERT_EQ(loaded.faces[f].size(), 3u);
    EXPECT_EQ(pixels(loaded.faces[f][2]), std::vector<uint32_t>{colours[f]}) << f;
  }

  // Without asking for a cube, the first face comes back as a flat image.
  ASSERT_TRUE(load(file, {}, loaded));
  EXPECT_TRUE(loaded.faces.empty());
  EXPECT_EQ(pixels(loaded.levels[0]), std::vector<uint32_t>(16, colours[0]));

  // A flat file asked for as a cube fills every face.
  ASSERT_TRUE(load(encode(FileKind::Png, pattern(2, 2, false)), options, loaded));
  ASSERT_EQ(loaded.faces.size(), 6u);
  EXPECT_EQ(pixels(loaded.faces[5][0]), pixels(pattern(2, 2, false).levels[0]));
}

TEST(ImageFileInfo, ReadsTheHeaderWithoutThePixels) {
  const Bytes png = encode(FileKind::Png, pattern(7, 9, false));
  // Signature and header chunk only: enough to describe, not to decode.
  const Bytes head(png.begin(), png.begin() + 33);
  ImageInfo info;
  std::string error;
  ASSERT_TRUE(readInfoMemory(head.data(), head.size(), info, error)) << error;
  EXPECT_EQ(info.width, 7u);
  EXPECT_EQ(info.height, 9u);
  EXPECT_EQ(info.channels, 4u);
  EXPECT_EQ(info.mipLevels, 1u);
  EXPECT_FALSE(info.cube);
  Image image;
  EXPECT_FALSE(loadMemory(head.data(), head.size(), {}, image, error));
}

TEST(ImageFileLoad, ColourKeyMatchesTheWholeArgbValue) {
  // Only the first pixel equals the key exactly. The same colour with half alpha, and a pixel one
  // step off in blue, stay untouched.
  const Image source = argbImage(4, 1, {0xFF000000, 0x80000000, 0xFFFF0000, 0xFF000001});
  const Bytes file = encode(FileKind::Png, source);
  LoadOptions options = asArgb();
  options.colorKey = 0xFF000000;
  Image loaded;
  ASSERT_TRUE(load(file, options, loaded));
  EXPECT_EQ(pixels(loaded.levels[0]), (std::vector<uint32_t>{0, 0x80000000, 0xFFFF0000, 0xFF000001}));

  // The key is compared after conversion to A8R8G8B8, so a 16-bit source matches its
  // expanded value, and the keyed pixel keeps zero alpha in the target format.
  Image r565;
  LoadOptions to565;
  to565.format = PixelFormat::R5G6B5;
  ASSERT_TRUE(load(encode(FileKind::Png, argbImage(2, 1, {0xFFFF0000, 0xFF00FF00})), to565, r565));
  SaveOptions keep;
  keep.ddsFormat = PixelFormat::Unknown;
  options.format = PixelFormat::A1R5G5B5;
  options.colorKey = 0xFFFF0000;
  ASSERT_TRUE(load(encode(FileKind::Dds, r565, keep), options, loaded));
  // Red widens to 0xFFFF0000 and matches the key, so it becomes 0x0000 with its alpha bit clear.
  // Green keeps alpha bit 0x8000 and five green bits 0x3E0, giving 0x83E0.
  EXPECT_EQ(test::rawValues(loaded.levels[0], 2), (std::vector<uint32_t>{0x0000, 0x83E0}));
}

TEST(ImageFileLoad, ConvertsToEveryFormatExactly) {
  const std::vector<uint32_t> source = {0xFFFF0000, 0x80402010, 0x7FFFFFFF};
  struct Case {
    PixelFormat format;
    uint32_t bytes;
    std::vector<uint32_t> expected;
  };
  // For 0x80402010 to R5G6B5, 0x40 >> 3 = 8 goes to bits 11 to 15, 0x20 >> 2 = 8 to bits 5 to 10,
  // and 0x10 >> 3 = 2 to the low bits, giving 0x4102. The one-bit alpha of A1R5G5B5 is set for
  // 0x80 and clear for 0x7F, and A4R4G4B4 keeps each channel's top four bits.
  const Case cases[] = {
      {PixelFormat::A8R8G8B8, 4, {0xFFFF0000, 0x80402010, 0x7FFFFFFF}},
      {PixelFormat::X8R8G8B8, 4, {0xFFFF0000, 0xFF402010, 0xFFFFFFFF}},
      {PixelFormat::R8G8B8, 3, {0xFF0000, 0x402010, 0xFFFFFF}},
      {PixelFormat::R5G6B5, 2, {0xF800, 0x4102, 0xFFFF}},
      {PixelFormat::X1R5G5B5, 2, {0xFC00, 0xA082, 0xFFFF}},
      {PixelFormat::A1R5G5B5, 2, {0xFC00, 0xA082, 0x7FFF}},
      {PixelFormat::A4R4G4B4, 2, {0xFF00, 0x8421, 0x7FFF}},
      {PixelFormat::A8, 1, {0xFF, 0x80, 0x7F}},
      {PixelFormat::L8, 1, {54, 38, 255}},
      {PixelFormat::A8L8, 2, {0xFF36, 0x8026, 0x7FFF}},
  };
  const Bytes file = encode(FileKind::Png, argbImage(3, 1, source));
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    LoadOptions options;
    options.format = c.format;
    Image loaded;
    ASSERT_TRUE(load(file, options, loaded));
    EXPECT_EQ(loaded.format, c.format);
    EXPECT_EQ(bitsPerPixel(c.format), c.bytes * 8);
    // Rows of the three-pixel image are packed with no padding: pitch is three times the pixel
    // size.
    EXPECT_EQ(loaded.levels[0].pitch, 3 * c.bytes);
    EXPECT_EQ(test::rawValues(loaded.levels[0], c.bytes), c.expected);
  }
}

TEST(ImageFileLoad, RectangleAndScaling) {
  // 4 x 4 with values that show which source pixel went where.
  const Image source = argbImage(4, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | (y * 4 + x) * 16; });
  const Bytes file = encode(FileKind::Png, source);
  auto run = [&](std::optional<Rect> rect, uint32_t w, uint32_t h, Filter filter) {
    LoadOptions options = asArgb();
    options.rect = rect;
    options.width = w;
    options.height = h;
    options.filter = filter;
    Image loaded;
    EXPECT_TRUE(load(file, options, loaded));
    // With no width asked, the result is the rect's width, so calls with w zero must pass a rect.
    EXPECT_EQ(loaded.width, w ? w : uint32_t(rect->right - rect->left));
    return loaded.levels.empty() ? std::vector<uint32_t>{} : pixels(loaded.levels[0]);
  };
  const uint32_t k = 0xFF000000;
  // Rect 1, 2, 3, 4 crops columns 1 to 2 of rows 2 to 3. Indices 9, 10, 13 and 14 times 16 give
  // 144, 160, 208 and 224.
  EXPECT_EQ(run(Rect{1, 2, 3, 4}, 0, 0, Filter::None), (std::vector<uint32_t>{k | 144, k | 160, k | 208, k | 224}));
  // Point scaling the 2 × 1 crop (indices 5 and 6) to 4 × 1 repeats each pixel twice.
  EXPECT_EQ(run(Rect{1, 1, 3, 2}, 4, 1, Filter::Point), (std::vector<uint32_t>{k | 80, k | 80, k | 96, k | 96}));
  // Box halves average 2 x 2 blocks: (0 + 16 + 64 + 80) / 4 = 40.
  EXPECT_EQ(run(std::nullopt, 2, 2, Filter::Box), (std::vector<uint32_t>{k | 40, k | 72, k | 168, k | 200}));
  // Linear at a 2:1 reduction samples between the two source pixels.
  EXPECT_EQ(run(Rect{0, 0, 2, 1}, 1, 1, Filter::Linear), (std::vector<uint32_t>{k | 8}));
  // No filter: a larger destination is padded with transparent black, not stretched.
  EXPECT_EQ(run(Rect{0, 0, 1, 1}, 2, 1, Filter::None), (std::vector<uint32_t>{k | 0, 0}));
}

TEST(ImageFileLoad, MipChainsByBoxFilter) {
  // Blue runs 0, 40, 80, 120 along x. Each box level averages pairs: 20 and 100, then 60.
  const Image source = argbImage(4, 2, [](uint32_t x, uint32_t) { return 0xFF000000u | x * 40; });
  const Bytes file = encode(FileKind::Png, source);
  LoadOptions options = asArgb();
  // mipLevels 0 asks for the whole chain: 4 × 2, 2 × 1, 1 × 1.
  options.mipLevels = 0;
  Image loaded;
  ASSERT_TRUE(load(file, options, loaded));
  ASSERT_EQ(loaded.levels.size(), 3u);
  EXPECT_EQ(loaded.levels[1].width, 2u);
  EXPECT_EQ(loaded.levels[1].height, 1u);
  EXPECT_EQ(pixels(loaded.levels[1]), (std::vector<uint32_t>{0xFF000014, 0xFF000064}));
  EXPECT_EQ(pixels(loaded.levels[2]), (std::vector<uint32_t>{0xFF00003C}));

  options.mipLevels = 2;
  ASSERT_TRUE(load(file, options, loaded));
  EXPECT_EQ(loaded.levels.size(), 2u);
  options.mipLevels = 40;  // more than the chain has
  ASSERT_TRUE(load(file, options, loaded));
  EXPECT_EQ(loaded.levels.size(), 3u);
}

TEST(ImageFileNames, KindFromExtension) {
  // Matching ignores case and looks only at the final extension.
  EXPECT_EQ(fileKindFromName("a/B.PNG"), FileKind::Png);
  EXPECT_EQ(fileKindFromName("x.jpeg"), FileKind::Jpeg);
  EXPECT_EQ(fileKindFromName("x.Dib"), FileKind::Dib);
  EXPECT_EQ(fileKindFromName("x.dds"), FileKind::Dds);
  EXPECT_EQ(fileKindFromName("x.gif"), std::nullopt);
  // A directory named .png does not make the extensionless file inside it a PNG.
  EXPECT_EQ(fileKindFromName("dir.png/file"), std::nullopt);
}

}  // namespace
}  // namespace vexlor::platform::imagefile
