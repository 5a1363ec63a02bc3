// Untrusted files: each must fail with a sentence, never crash, read past its end or make a
// huge allocation (which the sanitizer build would abort on).
#include <gtest/gtest.h>

#include "platform/imagefile/image_file.h"
#include "tests/platform/imagefile/image_test_support.h"

namespace vexlor::platform::imagefile {
namespace {

using test::Bytes;
using test::put32;

// Writes v most significant byte first into b[at] to b[at + 3], the byte order of PNG header
// fields; b must already hold those four bytes.
void putBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Builds only the 8-byte signature and the IHDR chunk, 33 bytes in all (8 + 4 length + 4 type + 13
// data + 4 CRC), with the CRC left zero and no image data after it, so any size given is a bare
// claim.
Bytes pngHeader(uint32_t width, uint32_t height) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  b.resize(33);
  putBe32(b, 16, width);
  putBe32(b, 20, height);
  b[24] = 8;  // bits per channel
  b[25] = 6;  // RGBA
  return b;
}

// A 14-byte file header and a 40-byte info header (pixel offset 54 at byte 10, header size at 14,
// width and height at 18 and 22, one plane, 32 bits per pixel), then just 16 zero bytes of pixels.
// A negative height, as in the 16384 case, is the BMP way of storing rows top down.
Bytes bmpHeader(int32_t width, int32_t height) {
  Bytes b(54 + 16, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, uint32_t(width));
  put32(b, 22, uint32_t(height));
  b[26] = 1;
  b[28] = 32;
  return b;
}

// The chunk after the header claims some 900 MB that are not there.
Bytes pngChunkLie(Bytes b) {
  // Offset 33 is the length field of the first chunk after IHDR in the encoded sample (8 signature
  // bytes plus the 25-byte IHDR). Overwriting it makes that length far exceed the bytes that
  // follow.
  putBe32(b, 33, 0x36000016);
  return b;
}

Bytes cut(Bytes b, size_t keep) {
  b.resize(keep);
  return b;
}

// A 16 × 16 opaque gradient from the shared helper. It is the base for the damaged cases and,
// intact, the proof that such files load.
Bytes sample(FileKind kind) {
  return test::encode(kind, test::argbImage(16, 16, [](uint32_t x, uint32_t y) { return 0xFF000000u | x * 0x100F00u | y * 9; }));
}

TEST(ImageFileBadInput, FailsCleanlyWithAReason) {
  // huge fails the size check outright. bigButEmpty is small enough to pass it, so the loader must
  // notice that its pixels are missing.
  test::DdsHeader huge;
  huge.width = huge.height = 100000;
  test::DdsHeader bigButEmpty;
  bigButEmpty.width = bigButEmpty.height = 16384;
  test::DdsHeader dxt1;
  dxt1.fourcc = fourCC('D', 'X', 'T', '1');
  test::DdsHeader dx10;
  dx10.fourcc = fourCC('D', 'X', '1', '0');
  test::DdsHeader partialCube;
  partialCube.caps2 = 0x200 | 0x400;  // cube with the +X face only
  test::DdsHeader volume;
  volume.caps2 = 0x200000;
  test::DdsHeader noMasks;
  noMasks.r = noMasks.g = noMasks.b = noMasks.a = 0;
  test::DdsHeader maskTooWide;
  maskTooWide.bits = 16;  // 32-bit masks in a 16-bit pixel

  // An 18-byte uncompressed true-colour TGA header: image type 2 at byte 2, width 2 and height 2
  // at bytes 12 to 15, 24 bits per pixel. It is followed by 2 × 2 × 3 = 12 pixel bytes.
  Bytes tgaRaw = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  tgaRaw.resize(18 + 12, 0x7F);
  Bytes tgaHuge = tgaRaw;
  // Both 16-bit dimensions become 65535, the largest a TGA header can state.
  tgaHuge[12] = tgaHuge[13] = tgaHuge[14] = tgaHuge[15] = 0xFF;

  // A Huffman table segment whose sixteen code counts add up to far more than 256.
  Bytes jpegHuffman = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 19, 0x00};
  // Sixteen counts of 255 each sum to 4080 codes. The segment length of 19 covers the length
  // field, the table byte and these counts, and the end-of-image marker follows straight after.
  jpegHuffman.resize(jpegHuffman.size() + 16, 0xFF);
  jpegHuffman.insert(jpegHuffman.end(), {0xFF, 0xD9});

  const Bytes png = sample(FileKind::Png), bmp = sample(FileKind::Bmp), tga = sample(FileKind::Tga);
  const Bytes jpeg = sample(FileKind::Jpeg);
  // The sample's scan with its first component decoding by AC table 3, which no segment
  // defines (the decoder would read a table it never filled).
  Bytes jpegUndefinedTable = jpeg;
  // Finds the first start-of-scan marker. After it come a two-byte length, the component count and
  // the first component's id, so byte i + 6 is that component's table selector, whose low four
  // bits name the AC table.
  for (std::size_t i = 0; i + 5 < jpegUndefinedTable.size(); ++i)
    if (jpegUndefinedTable[i] == 0xFF && jpegUndefinedTable[i + 1] == 0xDA) {
      jpegUndefinedTable[i + 6] = (jpegUndefinedTable[i + 6] & 0xF0) | 3;
      break;
    }

  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "unknown"},
      {"text", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', ' ', 'a', 't', ' ', 'a', 'l', 'l'}, "unknown"},
      {"png 100000 x 100000", pngHeader(100000, 100000), "large"},
      {"bmp 100000 x 100000", bmpHeader(100000, 100000), "large"},
      {"bmp of 16384 x 16384 without its pixels", bmpHeader(16384, -16384), "truncated"},
      {"tga 65535 x 65535", tgaHuge, "large"},
      {"dds 100000 x 100000", test::ddsFile(huge, Bytes(64)), "large"},
      {"dds of 16384 x 16384 without its pixels", test::ddsFile(bigButEmpty, Bytes(64)), "truncated"},
      {"dds block data cut", test::ddsFile(dxt1, Bytes(7)), "truncated"},
      {"dds header cut", cut(test::ddsFile(dxt1, Bytes(8)), 100), "truncated"},
      {"dds extended header", test::ddsFile(dx10, Bytes(64)), "unsupported"},
      {"dds partial cube", test::ddsFile(partialCube, Bytes(64 * 6)), "six faces"},
      {"dds volume", test::ddsFile(volume, Bytes(64)), "volume"},
      {"dds without masks", test::ddsFile(noMasks, Bytes(64)), "unsupported"},
      {"dds mask wider than pixel", test::ddsFile(maskTooWide, Bytes(64)), "unsupported"},
      {"png cut", cut(png, png.size() / 2), "truncated"},
      {"png without end", cut(png, png.size() - 12), "truncated"},
      {"png chunk claiming 900 MB", pngChunkLie(png), "truncated"},
      {"bmp cut", cut(bmp, bmp.size() - 10), "truncated"},
      {"tga uncompressed cut", cut(tgaRaw, tgaRaw.size() - 3), "truncated"},
      {"tga run-length cut", cut(tga, tga.size() - 5), "truncated"},
      {"jpeg cut", cut(jpeg, jpeg.size() * 2 / 3), "truncated"},
      {"jpeg huffman table over 256 codes", jpegHuffman, "Huffman"},
      {"jpeg scan with an undefined huffman table", jpegUndefinedTable, "Huffman"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    std::string error;
    // Each case is loaded with default options and must fail, name its cause in the error and
    // leave the image with no levels.
    EXPECT_FALSE(loadMemory(c.file.data(), c.file.size(), {}, image, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(image.levels.empty());
  }
  // The intact samples do load, so the cases above fail for the reason given.
  for (const Bytes* file : std::initializer_list<const Bytes*>{&png, &bmp, &tga, &jpeg, &tgaRaw}) {
    Image image;
    std::string error;
    // Same call and default options as the failing cases, so a failure above cannot come from the
    // options.
    EXPECT_TRUE(loadMemory(file->data(), file->size(), {}, image, error)) << error;
  }
}

// Inputs the fuzzer found, kept beside its seeds: each must load or fail, nothing more.
TEST(ImageFileBadInput, FuzzerFindingsStayHarmless) {
  for (const char* name : {"regress_corrupt_jpeg_scan.jpg", "regress_undefined_huffman_table.jpg"}) {
    SCOPED_TRACE(name);
    Image image;
    std::string error;
    loadFile(std::string(VEXLOR_SOURCE_DIR) + "/fuzz/corpus/image_load_fuzz/" + name, {}, image, error);
    // Checks only that the error does not start with the read failure, so the file was found and
    // opened. Whether it then loads or is refused is left free, and an empty error passes too.
    EXPECT_NE(error.find("cannot read"), 0u) << error;
  }
}

TEST(ImageFileBadInput, InfoRefusesAbsurdSizes) {
  test::DdsHeader huge;
  huge.width = 20000;
  // Each file is over the limit in one dimension only (1 × 100000, 20000 × 1, a DDS 20000 wide).
  // One side alone is enough for refusal, and the header reader applies it without decoding
  // pixels.
  for (const Bytes& file : {pngHeader(1, 100000), bmpHeader(20000, 1), test::ddsFile(huge, Bytes(64))}) {
    ImageInfo info;
    std::string error;
    EXPECT_FALSE(readInfoMemory(file.data(), file.size(), info, error));
    EXPECT_NE(error.find("large"), std::string::npos) << error;
  }
}

TEST(ImageFileBadInput, BadRequestsAndImagesAreRefused) {
  const Bytes png = sample(FileKind::Png);
  struct Case {
    const char* name;
    LoadOptions options;
  };
  LoadOptions outside;
  // Rects are left, top, right, bottom. On the 16 × 16 sample a right edge of 17 passes the image
  // by one column, while the next two give zero width and a negative left.
  outside.rect = Rect{8, 8, 17, 9};
  LoadOptions empty;
  empty.rect = Rect{3, 3, 3, 5};
  LoadOptions negative;
  negative.rect = Rect{-1, 0, 2, 2};
  LoadOptions tooBig;
  tooBig.width = 20000;
  LoadOptions badFormat;
  badFormat.format = static_cast<PixelFormat>(999);
  for (const Case& c : {Case{"rect outside", outside}, Case{"empty rect", empty}, Case{"negative rect", negative},
                        Case{"huge destination", tooBig}, Case{"unknown format", badFormat}}) {
    SCOPED_TRACE(c.name);
    Image image;
    std::string error;
    EXPECT_FALSE(loadMemory(png.data(), png.size(), c.options, image, error));
    EXPECT_FALSE(error.empty());
  }

  // A caller's image whose bytes do not cover its rows is refused, not read past.
  Image shortLevel = test::argbImage(4, 4, std::vector<uint32_t>(16, 0xFF123456));
  // A 4 × 4 A8R8G8B8 level needs 64 bytes; cutting it to 40 leaves the last rows partly missing.
  shortLevel.levels[0].bytes.resize(40);
  Image noLevels;
  noLevels.format = PixelFormat::A8R8G8B8;
  // Each save kind gets both the short level and an image with a format but no levels, and must
  // refuse both.
  for (FileKind kind : {FileKind::Png, FileKind::Dds, FileKind::Dib}) {
    Bytes out;
    std::string error;
    EXPECT_FALSE(saveMemory(kind, shortLevel, out, error));
    EXPECT_FALSE(saveMemory(kind, noLevels, out, error));
  }
  std::string error;
  // Mip generation must refuse the same short level instead of reading its missing rows.
  EXPECT_FALSE(generateMipChain(shortLevel, 0, error));
  SaveOptions badDds;
  badDds.ddsFormat = static_cast<PixelFormat>(999);
  Bytes out;
  // A valid 1 × 1 image, so only the unknown DDS target format can cause the refusal.
  EXPECT_FALSE(saveMemory(FileKind::Dds, test::argbImage(1, 1, std::vector<uint32_t>{0u}), out, error, badDds));
}

}  // namespace
}  // namespace vexlor::platform::imagefile
