/*
 * Builds cursor and PNG files byte by byte in memory and checks the decoder on them. The cases
 * cover every bitmap depth with its mask and hot spot, scaling to a requested size, PNG entries
 * inside a cursor file, bare PNG files, and truncated or oversized input. The CursorFiles fixture
 * writes such bytes to temporary files, which TearDown deletes. It uses them to drive the handle
 * functions: loading, setting and destroying cursors and icons, the show counter and the pointer
 * position.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "os_fixture.h"

namespace vexlor::platform::os::testing {
namespace {

// Writes values little-endian, low byte first, as the cursor and bitmap headers store them.
void put16(std::string& b, unsigned v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A one-image ".cur" file. pixels are A8R8G8B8, top row first; for palette depths the
// colours are looked up in (and added to) a palette; mask bit 1 marks transparency.
std::string makeCursorFile(int bits, int width, int height, int hotX, int hotY,
                           const std::vector<std::uint32_t>& pixels,
                           const std::vector<int>& mask) {
  std::vector<std::uint32_t> palette;
  auto indexOf = [&](std::uint32_t c) {
    // Only the low 24 colour bits go into the palette, so colours differing only in alpha share an
    // entry.
    c &= 0xFFFFFF;
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (palette[i] == c) return static_cast<unsigned>(i);
    palette.push_back(c);
    return static_cast<unsigned>(palette.size() - 1);
  };
  // Each row is rounded up to whole 4-byte units. For example, width 2 at 24 bits gives (48 + 31)
  // / 32 × 4 = 8 bytes, and the 1-bit mask of width 2 gives 4 bytes.
  const std::size_t stride = ((width * bits + 31) / 32) * 4;
  const std::size_t maskStride = ((width + 31) / 32) * 4;
  std::string colour(stride * height, '\0'), andMask(maskStride * height, '\0');
  for (int y = 0; y < height; ++y) {
    // Rows are written bottom-up, so the caller's top row y = 0 lands in the last stored row.
    const std::size_t row = stride * (height - 1 - y);
    const std::size_t maskRow = maskStride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[y * width + x];
      if (bits == 32) {
        for (int k = 0; k < 4; ++k) colour[row + x * 4 + k] = static_cast<char>(p >> (8 * k));
      } else if (bits == 24) {
        for (int k = 0; k < 3; ++k) colour[row + x * 3 + k] = static_cast<char>(p >> (8 * k));
      } else {
        const unsigned index = indexOf(p);
        const int bit = x * bits;
        // Packs indices from the high bits down. At 4 bits, x = 0 shifts by 4 into the high nibble
        // and x = 1 shifts by 0 into the low one. At 1 bit, x = 1 shifts by 6.
        colour[row + bit / 8] |= static_cast<char>(index << (8 - bits - bit % 8));
      }
      if (mask[y * width + x]) andMask[maskRow + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  }
  std::string dib;
  put32(dib, 40);
  put32(dib, width);
  // The height is doubled because the colour rows and the mask rows are stored one after the other
  // in the same bitmap.
  put32(dib, height * 2);
  put16(dib, 1);
  put16(dib, bits);
  put32(dib, 0);
  put32(dib, 0);
  put32(dib, 0);
  put32(dib, 0);
  // Only palette depths of 8 bits or fewer record a palette size; their palette entries follow the
  // header.
  put32(dib, bits <= 8 ? static_cast<std::uint32_t>(palette.size()) : 0);
  put32(dib, 0);
  for (std::uint32_t c : palette) put32(dib, c);
  dib += colour + andMask;

  std::string file;
  put16(file, 0);
  put16(file, 2);  // cursor
  put16(file, 1);
  file += static_cast<char>(width);
  file += static_cast<char>(height);
  file += '\0';
  file += '\0';
  put16(file, hotX);
  put16(file, hotY);
  put32(file, static_cast<std::uint32_t>(dib.size()));
  // The image starts at byte 22: the 6-byte file header plus the single 16-byte directory entry.
  put32(file, 22);
  return file + dib;
}

TEST(CursorDecoding, BitmapDepthsWithMaskAndHotSpot) {
  struct Case {
    int bits;
    std::vector<std::uint32_t> pixels;
    std::vector<int> mask;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      // 32-bit with alpha: the alpha channel wins over the mask.
      {32, {0xFF112233, 0x00000000, 0x80445566, 0xFFFFFFFF}, {0, 1, 0, 0},
       {0xFF112233, 0x00000000, 0x80445566, 0xFFFFFFFF}},
      {24, {0x112233, 0x445566, 0x778899, 0xAABBCC}, {0, 1, 0, 0},
       {0xFF112233, 0x00000000, 0xFF778899, 0xFFAABBCC}},
      {8, {0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF}, {0, 0, 1, 0},
       {0xFF0000FF, 0xFF00FF00, 0x00000000, 0xFF0000FF}},
      {4, {0x000000, 0xFFFFFF, 0x808080, 0x000000}, {0, 0, 0, 1},
       {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0x00000000}},
      {1, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}, {1, 0, 0, 0},
       {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // Every case uses a 2 × 2 image with its hot spot at (1, 0).
    const std::string file = makeCursorFile(c.bits, 2, 2, 1, 0, c.pixels, c.mask);
    detail::CursorImage image;
    ASSERT_TRUE(detail::decodeCursorFile(file, 0, 0, image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.hotX, 1);
    EXPECT_EQ(image.hotY, 0);
    EXPECT_EQ(image.argb, c.expected);

    // Asked for 32 x 32, the image and its hot spot scale.
    ASSERT_TRUE(detail::decodeCursorFile(file, 32, 32, image));
    // 32 is 16 times 2, so hot spot x = 1 becomes 16. The bottom-right pixel (31, 31) comes from
    // source pixel (1, 1), the fourth expected value.
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.hotX, 16);
    EXPECT_EQ(image.argb[31 * 32 + 31], c.expected[3]);
  }
}

void putBigEndian32(std::string& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>(v >> shift);
}

// A minimal RGBA PNG: one stored (uncompressed) deflate block.
std::string makePng(int width, int height, const std::vector<std::uint32_t>& argb) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = argb[y * width + x];
      // Reorders each ARGB value into the R, G, B, A byte order that PNG rows use.
      raw += static_cast<char>(p >> 16);
      raw += static_cast<char>(p >> 8);
      raw += static_cast<char>(p);
      raw += static_cast<char>(p >> 24);
    }
  }
  // Computes the Adler-32 checksum that ends a zlib stream.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  std::string z = "\x78\x01\x01";
  // The stored block's length is followed by its ones' complement. This holds only while a row set
  // stays under 65536 bytes.
  put16(z, static_cast<unsigned>(raw.size()));
  put16(z, static_cast<unsigned>(~raw.size() & 0xFFFF));
  z += raw;
  putBigEndian32(z, (b << 16) | a);

  auto chunk = [](const std::string& type, const std::string& data) {
    std::string body = type + data;
    // Computes the CRC-32 over the chunk type and data, as every PNG chunk requires.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : body) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    std::string out;
    putBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    out += body;
    putBigEndian32(out, ~crc);
    return out;
  };
  std::string header;
  putBigEndian32(header, width);
  putBigEndian32(header, height);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", z) +
         chunk("IEND", "");
}

TEST(CursorDecoding, PngEntriesAndPlainPngFiles) {
  const std::vector<std::uint32_t> argb = {0xFF102030, 0x00000000, 0x80405060, 0xFFFFFFFF};
  const std::string png = makePng(2, 2, argb);
  std::string file;
  put16(file, 0);
  put16(file, 2);
  put16(file, 1);
  file += std::string("\x02\x02\x00\x00", 4);
  put16(file, 0);
  put16(file, 1);
  put32(file, static_cast<std::uint32_t>(png.size()));
  put32(file, 22);
  file += png;
  detail::CursorImage image;
  ASSERT_TRUE(detail::decodeCursorFile(file, 0, 0, image));
  EXPECT_EQ(image.argb, argb);
  // The PNG entry's directory gives hot spot (0, 1), and the decoder must keep it.
  EXPECT_EQ(image.hotY, 1);
  ASSERT_TRUE(detail::decodeCursorFile(png, 0, 0, image));
  EXPECT_EQ(image.argb, argb);
  // A bare PNG has no directory, and here its hot spot comes out at x = 0.
  EXPECT_EQ(image.hotX, 0);
}

TEST(CursorDecoding, DamagedFilesAreRefused) {
  const std::string good =
      makeCursorFile(32, 2, 2, 0, 0, {1, 2, 3, 4}, {0, 0, 0, 0});
  detail::CursorImage image;
  // Cut points fall inside the 6-byte header (5), inside the directory that ends at 22 (21), and
  // inside the 40-byte bitmap header (40). The last cut at 86 − 20 = 66 keeps only the first
  // pixel's colour.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{21}, std::size_t{40},
                          good.size() - 20}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(detail::decodeCursorFile(good.substr(0, cut), 0, 0, image));
  }
  std::string hugeWidth = good;
  // Bytes 26–29 are the bitmap header's width. They now read little-endian as 0x7F000000, that is
  // 2,130,706,432.
  hugeWidth[22 + 4] = 0;
  hugeWidth[22 + 7] = 0x7F;  // width far beyond any cursor
  EXPECT_FALSE(detail::decodeCursorFile(hugeWidth, 0, 0, image));
  EXPECT_FALSE(detail::decodeCursorFile("not an image at all", 0, 0, image));
}

class CursorFiles : public OsTest {
 protected:
  std::string writeTemp(const std::string& bytes) {
    // mkstemp creates a file with a unique name. Its descriptor is closed, and the bytes are then
    // written through the stream under that name.
    char name[] = "/tmp/vexlor_cursor_XXXXXX";
    const int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    ::close(fd);
    std::ofstream(name, std::ios::binary) << bytes;
    paths_.push_back(name);
    return name;
  }
  void TearDown() override {
    // Removes the temporary files before the base fixture's own teardown runs.
    for (const std::string& p : paths_) std::remove(p.c_str());
    OsTest::TearDown();
  }
  std::vector<std::string> paths_;
};

TEST_F(CursorFiles, LoadSetAndDestroy) {
  const std::string good = writeTemp(makeCursorFile(32, 2, 2, 1, 1, {1, 2, 3, 4}, {0, 0, 0, 0}));
  const std::string garbage = writeTemp("garbage, not a cursor");
  const CursorHandle arrow = loadCursorFile(good);
  EXPECT_NE(arrow, 0u);
  EXPECT_EQ(loadCursorFile(garbage), 0u);
  EXPECT_EQ(loadCursorFile("/nonexistent/arrow.cur"), 0u);

  const CursorHandle wait = systemCursor(SystemCursor::Wait);
  EXPECT_NE(wait, 0u);
  // Asking for the same system cursor again returns the same handle.
  EXPECT_EQ(systemCursor(SystemCursor::Wait), wait);
  // setCursor returns the cursor that was current before the call. At the start of this test there
  // is none, so it returns 0.
  EXPECT_EQ(setCursor(arrow), 0u);
  EXPECT_EQ(setCursor(wait), arrow);
  EXPECT_EQ(setCursor(arrow), wait);
  EXPECT_EQ(currentCursor(), arrow);
  destroyCursor(arrow);  // destroying the cursor in use leaves none current
  EXPECT_EQ(currentCursor(), 0u);
  EXPECT_EQ(setCursor(arrow), 0u);  // a dead handle changes nothing
  EXPECT_EQ(currentCursor(), 0u);
  destroyCursor(wait);  // shared system cursors stay
  // After the destroy call, the system cursor still works. It becomes current, and the call
  // returns the previous cursor, which is none.
  EXPECT_EQ(setCursor(wait), 0u);
  EXPECT_EQ(currentCursor(), wait);

  const IconHandle icon = loadIconFile(good);
  EXPECT_NE(icon, 0u);
  EXPECT_EQ(loadIconFile(garbage), 0u);
  const WindowHandle w = makeWindow();
  setWindowIcon(w, icon);
  EXPECT_EQ(windowIcon(w), icon);
  destroyIcon(icon);
  // Destroying an icon also clears it from the window that used it.
  EXPECT_EQ(windowIcon(w), 0u);
}

TEST_F(CursorFiles, DisplayCounterAndPosition) {
  // showCursor returns the display counter after the change, starting from 0. Each false lowers it
  // by one and each true raises it by one.
  EXPECT_EQ(showCursor(false), -1);
  EXPECT_EQ(showCursor(false), -2);
  EXPECT_EQ(showCursor(true), -1);
  EXPECT_EQ(showCursor(true), 0);
  setCursorPosition(300, 200);
  int x = 0, y = 0;
  cursorPosition(x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
}

}  // namespace
}  // namespace vexlor::platform::os::testing
