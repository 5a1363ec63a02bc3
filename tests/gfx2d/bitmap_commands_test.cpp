// Bitmaps on a started engine: drawing redirected into them, their errors, loading,
// copying, the pixel effects, pixel blocks and the device reset.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "gfx2d/bitmap_module.h"
#include "platform/gpu/device.h"
#include "platform/imagefile/image_file.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/bitmap.h"
#include "vexlor/display.h"
#include "vexlor/gfx2d.h"

namespace vexlor::testing {
namespace {

namespace gpu = platform::gpu;
namespace imagefile = platform::imagefile;

using Pixels = std::vector<std::uint32_t>;

// Colours are A8R8G8B8 words, with alpha in the top byte and then red, green and blue; every named
// colour here is opaque.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
// Transparent black as the screen's format (X8R8G8B8) stores it: the unused byte is set.
constexpr std::uint32_t kBlank = 0xFF000000;

class BitmapTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The bitmap module's link entries are filled before start(), so the engine starts with the
    // bitmap commands in place.
    fillBitmapLink(GetLinkTable().bitmap);
    ASSERT_EQ(start(), 0);
    // Clearing to opaque black gives a known screen, so a test can expect zero colour bytes on the
    // back buffer wherever it drew nothing.
    Cls(0xFF000000);
  }

  // The surface a bitmap draws on, found the way the 2D module finds it.
  static gpu::Surface* surfaceOf(int bitmap) {
    // Saves and restores the current bitmap so that reading a surface does not change where later
    // drawing goes; the bitmap must exist, or SetCurrentBitmap reports an error.
    const int current = CurrentBitmap();
    SetCurrentBitmap(bitmap);
    gpu::Surface* s = GetCoreData()->currentSurface;
    SetCurrentBitmap(current);
    return s;
  }

  // Raw pixels of a surface (2 or 4 bytes each), row by row.
  static Pixels read(gpu::Surface* s, int w, int h) {
    Pixels out;
    // Only R5G6B5 is read as 2 bytes; every other format is read as 4.
    const int bytes = s->format() == gpu::Format::R5G6B5 ? 2 : 4;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // v starts at zero so the bytes a 16-bit pixel does not fill stay clear.
        std::uint32_t v = 0;
        // row(y) gives the start of the row, so any padding past the last pixel is skipped; x *
        // bytes then picks the pixel within it.
        std::memcpy(&v, s->row(std::uint32_t(y)) + std::size_t(x) * bytes, std::size_t(bytes));
        out.push_back(v);
      }
    return out;
  }
  static Pixels read(int bitmap) {
    return read(surfaceOf(bitmap), BitmapWidth(bitmap), BitmapHeight(bitmap));
  }
  static std::uint32_t at(int bitmap, int x, int y) {
    gpu::Surface* s = surfaceOf(bitmap);
    // Reads rows 0..y at the surface's full width and indexes the last one: at(1, 50, 50) on a
    // 320-wide bitmap reads 51 rows and takes entry 50 * 320 + 50 = 16050.
    return read(s, int(s->width()), y + 1)[std::size_t(y) * s->width() + x];
  }

  // A new 32-bit bitmap holding exactly these pixels.
  static void make(int bitmap, int w, int h, const Pixels& pixels) {
    // CreateBitmap also makes the bitmap current, so drawing that follows make() goes into it;
    // each row copies w * 4 bytes, so pixels must hold w * h entries and the bitmap must be
    // 32-bit.
    CreateBitmap(bitmap, w, h);
    gpu::Surface* s = surfaceOf(bitmap);
    for (int y = 0; y < h; ++y)
      std::memcpy(s->row(std::uint32_t(y)), &pixels[std::size_t(y) * w], std::size_t(w) * 4);
  }

  std::string tempFile(const char* name) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "vexlor_bitmap_tests";
    // create_directories does not fail when the folder already exists, so every call may make it
    // again.
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }

  // Writes a PNG of opaque pixels.
  std::string writePng(const char* name, int w, int h, const Pixels& pixels) {
    imagefile::Image image;
    image.format = imagefile::PixelFormat::A8R8G8B8;
    image.width = std::uint32_t(w);
    image.height = std::uint32_t(h);
    imagefile::Level level;
    level.width = image.width;
    level.height = image.height;
    level.pitch = std::uint32_t(w) * 4;
    level.bytes.resize(pixels.size() * 4);
    // The words are copied in memory order, so each pixel value is read back as the same A8R8G8B8
    // word.
    std::memcpy(level.bytes.data(), pixels.data(), level.bytes.size());
    image.levels.push_back(std::move(level));
    const std::string path = tempFile(name);
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(imagefile::saveFile(path, imagefile::FileKind::Png, image, error)) << error;
    return path;
  }
};

// Colour bytes only: the screen's format keeps no alpha.
Pixels rgb(Pixels p) {
  // Clears the alpha byte so that screen pixels can be compared with opaque colours.
  for (auto& v : p) v &= 0x00FFFFFF;
  return p;
}

using BitmapDrawing = BitmapTest;
using BitmapErrors = BitmapTest;
using BitmapLoad = BitmapTest;
using BitmapCopy = BitmapTest;
using BitmapEffects = BitmapTest;
using BitmapPixelBlock = BitmapTest;

TEST_F(BitmapDrawing, DrawingGoesToTheCurrentBitmapAndBackToTheScreen) {
  // The back buffer is taken before any bitmap exists, to check later that bitmap drawing left it
  // alone.
  gpu::Surface* back = GetCoreData()->backBuffer;
  EXPECT_EQ(BitmapExist(0), 1);
  EXPECT_EQ(BitmapWidth(0), 640);
  EXPECT_EQ(BitmapDepth(0), 32);

  // Creating a bitmap makes it current, which is why the size queries below report 320 x 240.
  CreateBitmap(1, 320, 240);
  EXPECT_EQ(CurrentBitmap(), 1);
  EXPECT_EQ(CurrentBitmapWidth(), 320);
  EXPECT_EQ(CurrentBitmapHeight(), 240);
  EXPECT_EQ(at(1, 100, 100), kBlank);  // made transparent black

  Ink(kWhite, 0);
  Box(10, 10, 20, 20);   // a device clear on the render target
  Dot(50, 50, kRed);     // a pixel write on CoreData's surface
  EXPECT_EQ(at(1, 10, 10), kWhite);
  EXPECT_EQ(at(1, 19, 19), kWhite);
  EXPECT_EQ(at(1, 20, 20), kBlank);
  EXPECT_EQ(at(1, 50, 50), kRed);
  // The whole screen is still the black it was cleared to in SetUp.
  EXPECT_EQ(rgb(read(back, 640, 480)), Pixels(640 * 480, 0));

  Cls(kBlue);  // the whole bitmap, and only the bitmap
  EXPECT_EQ(read(1), Pixels(320 * 240, kBlue));
  // The screen pixels at the bitmap's last corner and just past it both stay black, so Cls filled
  // only bitmap 1.
  EXPECT_EQ(rgb({at(0, 319, 239), at(0, 320, 240)}), (Pixels{0, 0}));

  SetCurrentBitmap(0);
  EXPECT_EQ(GetCoreData()->currentSurface, back);
  Box(30, 30, 40, 40);
  // Only the colour bytes are compared, because the screen's format keeps no alpha.
  EXPECT_EQ(rgb({at(0, 30, 30)}), rgb({kWhite}));
  EXPECT_EQ(at(1, 30, 30), kBlue);
}

TEST_F(BitmapDrawing, DeletingTheCurrentBitmapLeavesTheScreenCurrent) {
  CreateBitmap(1, 64, 64);
  CreateBitmap(2, 32, 32);
  SetCurrentBitmap(1);
  DeleteBitmap(1);
  EXPECT_EQ(BitmapExist(1), 0);
  EXPECT_EQ(BitmapExist(2), 1);
  // Deleting the current bitmap returns drawing to the screen, so the Box below lands on the back
  // buffer.
  EXPECT_EQ(CurrentBitmap(), 0);
  Ink(kWhite, 0);
  Box(0, 0, 1, 1);
  EXPECT_EQ(rgb({at(0, 0, 0)}), rgb({kWhite}));
  EXPECT_EQ(errorCell, 0);
}

TEST_F(BitmapDrawing, ADisplayModeChangeDeletesEveryBitmap) {
  CreateBitmap(1, 64, 64);
  // The mode change deletes bitmap 1 and resizes the screen, so the drawing that follows uses the
  // new 800-wide back buffer.
  ASSERT_TRUE(SetDisplayMode(800, 600, 32, 1));
  EXPECT_EQ(BitmapExist(1), 0);
  EXPECT_EQ(CurrentBitmap(), 0);
  EXPECT_EQ(BitmapWidth(0), 800);
  Ink(kWhite, 0);
  Box(700, 500, 701, 501);
  EXPECT_EQ(rgb({at(0, 700, 500)}), rgb({kWhite}));
  // And new ones are made on the new device.
  CreateBitmap(1, 8, 8);
  Cls(kRed);
  // 8 x 8 gives 64 pixels.
  EXPECT_EQ(read(1), Pixels(64, kRed));
}

TEST_F(BitmapErrors, CodesFollowTheOrderOfChecks) {
  CreateBitmap(1, 8, 8);
  const char* missing = "no such picture.png";
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  };
  // Each case resets errorCell and expects one code: 1001 for an invalid number, 1002 for a
  // missing bitmap, 1003 for a missing file. The range check comes first, so CopyBitmap(9,
  // 22000001) reports 1001 even though bitmap 9 does not exist.
  const Case cases[] = {
      {"create 0", [] { CreateBitmap(0, 8, 8); }, 1001},
      {"create above range", [] { CreateBitmap(22000001, 8, 8); }, 1001},
      {"create negative", [] { CreateBitmap(-3, 8, 8); }, 1001},
      {"delete 0", [] { DeleteBitmap(0); }, 1001},
      {"delete missing", [] { DeleteBitmap(9); }, 1002},
      {"current above range", [] { SetCurrentBitmap(22000001); }, 1001},
      {"current missing", [] { SetCurrentBitmap(9); }, 1002},
      {"copy onto itself", [] { CopyBitmap(1, 1); }, 1001},
      {"copy range before existence", [] { CopyBitmap(9, 22000001); }, 1001},
      {"copy from missing", [] { CopyBitmap(9, 1); }, 1002},
      {"copy to missing", [] { CopyBitmap(1, 9); }, 1002},
      {"rect copy range first", [] { CopyBitmap(9, 0, 0, 1, 1, -1, 0, 0, 1, 1); }, 1001},
      {"rect copy missing", [] { CopyBitmap(1, 0, 0, 1, 1, 9, 0, 0, 1, 1); }, 1002},
      {"load range before file", [=] { LoadBitmap(missing, 22000001); }, 1001},
      {"load missing file", [=] { LoadBitmap(missing, 3); }, 1003},
      {"mirror missing", [] { MirrorBitmap(9); }, 1002},
      {"flip out of range", [] { FlipBitmap(-1); }, 1001},
      {"fade missing before percent", [] { FadeBitmap(9, 500); }, 1002},
      {"blur missing before level", [] { BlurBitmap(9, 99); }, 1002},
      {"width of missing", [] { EXPECT_EQ(BitmapWidth(9), 0); }, 1002},
      {"exist out of range", [] { EXPECT_EQ(BitmapExist(22000001), 0); }, 1001},
      {"exist missing", [] { EXPECT_EQ(BitmapExist(9), 0); }, 0},
  };
  for (const Case& c : cases) {
    errorCell = 0;
    c.call();
    EXPECT_EQ(errorCell, c.code) << c.what;
  }
  // The failed load left no bitmap 3 behind.
  EXPECT_EQ(BitmapExist(3), 0);
  EXPECT_EQ(read(1), Pixels(64, kBlank));  // nothing above touched bitmap 1
}

TEST_F(BitmapErrors, ASurfaceThatCannotBeMadeIsReportedAndLeavesNoBitmap) {
  CreateBitmap(1, 16, 16);
  ASSERT_EQ(CurrentBitmap(), 1);
  // A zero width makes creating the surface fail after bitmap 1 has already been deleted.
  CreateBitmap(1, 0, 16);  // the old bitmap goes first, then the new one fails
  EXPECT_EQ(os::headless::messageBoxLog(),
            std::vector<std::string>{"Runtime Error|Failed to create new bitmap"});
  // This failure is shown as a message box and does not set the error cell.
  EXPECT_EQ(errorCell, 0);
  EXPECT_EQ(BitmapExist(1), 0);
  // Drawing must not go to the surface that was released.
  EXPECT_EQ(CurrentBitmap(), 0);
  // Both the current number and the surface point back at the screen, so later drawing goes to the
  // back buffer.
  EXPECT_EQ(GetCoreData()->currentSurface, GetCoreData()->backBuffer);
}

TEST_F(BitmapLoad, APngLoadsPixelExactIntoANewBitmap) {
  const Pixels png = {0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFF7F8081, 0xFFFF0000, 0xFF0000FF};
  const std::string path = writePng("six.png", 3, 2, png);
  LoadBitmap(path.c_str(), 2);
  EXPECT_EQ(errorCell, 0);
  // Loading into a new number creates the bitmap at the file's size and makes it current.
  EXPECT_EQ(CurrentBitmap(), 2);
  EXPECT_EQ(BitmapWidth(2), 3);
  EXPECT_EQ(BitmapHeight(2), 2);
  EXPECT_EQ(BitmapDepth(2), 32);
  EXPECT_EQ(rgb(read(2)), rgb(png));
}

TEST_F(BitmapLoad, ExistingBitmapsAndTheScreenTakeTheCommonArea) {
  const Pixels png = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  const std::string path = writePng("common.png", 3, 2, png);

  CreateBitmap(1, 2, 3);
  Cls(kGreen);
  LoadBitmap(path.c_str(), 1);
  EXPECT_EQ(BitmapWidth(1), 2);  // keeps its size
  // The 2 x 3 bitmap keeps its size and takes only the 2 x 2 area it shares with the 3 x 2 file:
  // rows (png0, png1) and (png3, png4), and the third row stays green.
  EXPECT_EQ(rgb(read(1)), rgb({png[0], png[1], png[3], png[4], kGreen, kGreen}));

  // Loading without a number draws onto the screen; the 4 x 2 read shows the 3 x 2 file, with the
  // fourth column still black.
  LoadBitmap(path.c_str());
  EXPECT_EQ(CurrentBitmap(), 0);
  EXPECT_EQ(rgb(read(GetCoreData()->backBuffer, 4, 2)),
            rgb({png[0], png[1], png[2], 0, png[3], png[4], png[5], 0}));
}

TEST_F(BitmapCopy, WholeCopyTakesOnlyTheCommonTopLeftArea) {
  CreateBitmap(1, 320, 240);
  Cls(kRed);
  CreateBitmap(2, 640, 480);
  Cls(kGreen);
  // Only the top-left 320 x 240 of bitmap 2 turns red; the pixels just right of and below that
  // area stay green.
  CopyBitmap(1, 2);
  EXPECT_EQ(at(2, 319, 239), kRed);
  EXPECT_EQ(at(2, 320, 0), kGreen);
  EXPECT_EQ(at(2, 0, 240), kGreen);
  CopyBitmap(2, 1);  // the larger into the smaller: its top-left 320 x 240
  EXPECT_EQ(read(1), Pixels(320 * 240, kRed));
}

TEST_F(BitmapCopy, RectangleCopiesStretchAndShrink) {
  const std::uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, D = 0xFF0000DD;
  const std::uint32_t P = 0xFF111111, Q = 0xFF222222, o = kBlank;
  struct Case {
    const char* what;
    Pixels source;  // 4 x 1
    int l, r;       // source columns
    // The destination rectangle: left, top, right, bottom.
    int dl, dt, dr, db;
    Pixels expected;  // 6 x 2 destination, made blank
  };
  // Right and bottom edges are exclusive. For example, columns 1..3 give A, B; stretched over
  // columns 1..5 of row 1 they become A A B B. Four columns shrunk to two keep A and C. A
  // rectangle that runs past either bitmap's edge, or a destination with zero width, copies
  // nothing and raises no error.
  const Case cases[] = {
      {"same width, one row to two", {P, A, B, Q}, 1, 3, 2, 0, 4, 2,
       {o, o, A, B, o, o, o, o, A, B, o, o}},
      {"double width in software", {P, A, B, Q}, 1, 3, 1, 1, 5, 2,
       {o, o, o, o, o, o, o, A, A, B, B, o}},
      {"half width in software", {A, B, C, D}, 0, 4, 0, 0, 2, 1,
       {A, C, o, o, o, o, o, o, o, o, o, o}},
      {"source past its edge: nothing", {A, B, C, D}, 2, 5, 0, 0, 3, 1, Pixels(12, o)},
      {"destination past its edge: nothing", {A, B, C, D}, 0, 2, 5, 0, 7, 1, Pixels(12, o)},
      {"software, destination past its edge", {A, B, C, D}, 0, 2, 4, 0, 8, 1, Pixels(12, o)},
      {"empty destination", {A, B, C, D}, 0, 2, 3, 0, 3, 1, Pixels(12, o)},
  };
  for (const Case& c : cases) {
    // make() replaces bitmap 1 and CreateBitmap replaces bitmap 2 in each pass, so every case
    // starts from its own source and a blank destination.
    make(1, 4, 1, c.source);
    CreateBitmap(2, 6, 2);
    CopyBitmap(1, c.l, 0, c.r, 1, 2, c.dl, c.dt, c.dr, c.db);
    EXPECT_EQ(read(2), c.expected) << c.what;
  }
  // None of the cases, including those that copy nothing, raised an error.
  EXPECT_EQ(errorCell, 0);
}

TEST_F(BitmapCopy, OverlappingCopiesWithinOneBitmapReadTheOriginal) {
  const std::uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, D = 0xFF0000DD;
  make(1, 4, 1, {A, B, C, D});
  // The result is A A B C, not A A A A: each pixel comes from the source as it was before the
  // copy, not from pixels this copy has already written.
  CopyBitmap(1, 0, 0, 3, 1, 1, 1, 0, 4, 1);  // same width, shifted right by one
  EXPECT_EQ(read(1), (Pixels{A, A, B, C}));
  make(1, 4, 1, {A, B, C, D});
  CopyBitmap(1, 0, 0, 2, 1, 1, 0, 0, 4, 1);  // stretched over itself
  EXPECT_EQ(read(1), (Pixels{A, A, B, B}));
}

// A 3 x 3 fixture: red and blue hold v = 1..9 row by row, alpha 10 v.
Pixels nineBox() {
  Pixels p;
  // For example, v = 5 gives 0x32050005: alpha 50, red 5, green 0, blue 5.
  for (std::uint32_t v = 1; v <= 9; ++v) p.push_back((v * 10) << 24 | v << 16 | v);
  return p;
}
// Builds an expected pixel in the same layout as nineBox.
std::uint32_t px(std::uint32_t alpha, std::uint32_t v) { return alpha << 24 | v << 16 | v; }

TEST_F(BitmapEffects, MirrorAndFlipSwapPixelsAndToggleTheirFlags) {
  // The pixels are small numbers, because only their positions are checked.
  const std::uint32_t A = 1, B = 2, C = 3, D = 4, E = 5, F = 6;
  make(1, 3, 2, {A, B, C, D, E, F});
  MirrorBitmap(1);
  EXPECT_EQ(read(1), (Pixels{C, B, A, F, E, D}));
  EXPECT_EQ(BitmapMirrored(1), 1);
  MirrorBitmap(1);
  EXPECT_EQ(read(1), (Pixels{A, B, C, D, E, F}));
  EXPECT_EQ(BitmapMirrored(1), 0);

  make(1, 2, 3, {A, B, C, D, E, F});
  FlipBitmap(1);
  EXPECT_EQ(read(1), (Pixels{E, F, C, D, A, B}));
  // make() left bitmap 1 current, so this reads the flip flag of bitmap 1.
  EXPECT_EQ(CurrentBitmapFlipped(), 1);
  EXPECT_EQ(BitmapMirrored(1), 0);

  // The screen mirrors across the display's width.
  SetCurrentBitmap(0);
  Dot(0, 5, kRed);
  MirrorBitmap(0);
  // Column 0 of the 640-wide screen lands on column 639.
  EXPECT_EQ(rgb({at(0, 639, 5)}), rgb({kRed}));
  EXPECT_EQ(BitmapMirrored(0), 1);
}

TEST_F(BitmapEffects, FadeScalesColourAndKeepsAlpha) {
  const Pixels before = {0x80FF7F01, 0xFF000000, 0x00FFFFFF, 0xFF646464};
  struct Case {
    int percent;
    Pixels expected;
  };
  // At 50%, 0xFF becomes 0x7F, 0x7F becomes 0x3F and 0x01 becomes 0 (fractions are dropped), while
  // the alpha byte stays as it was. 100, above 100 and below 0 change nothing.
  const Case cases[] = {
      {50, {0x807F3F00, 0xFF000000, 0x007F7F7F, 0xFF323232}},
      {0, {0x80000000, 0xFF000000, 0x00000000, 0xFF000000}},
      {100, before},
      {101, before},
      {-1, before},
  };
  for (const Case& c : cases) {
    make(1, 2, 2, before);
    FadeBitmap(1, c.percent);
    EXPECT_EQ(read(1), c.expected) << c.percent;
  }
}

TEST_F(BitmapEffects, BlurAveragesBoxesClippedAtTheEdges) {
  struct Case {
    int level;
    Pixels expected;
  };
  const Case cases[] = {
      {3, {px(30, 3), px(35, 3), px(40, 4), px(45, 4), px(50, 5), px(55, 5), px(60, 6), px(65, 6),
           px(70, 7)}},
      // Even levels reach one pixel further up and left than down and right.
      {2, {px(10, 1), px(15, 1), px(25, 2), px(25, 2), px(30, 3), px(40, 4), px(55, 5), px(60, 6),
           px(70, 7)}},
      {1, nineBox()},
      {0, nineBox()},
      {10, nineBox()},
      {-1, nineBox()},
  };
  for (const Case& c : cases) {
    make(1, 3, 3, nineBox());
    BlurBitmap(1, c.level);
    EXPECT_EQ(read(1), c.expected) << c.level;
  }
}

TEST_F(BitmapEffects, SixteenBitBitmapsFadeAndBlurByChannel) {
  SetBitmapFormat(int(gpu::Format::R5G6B5));
  CreateBitmap(1, 2, 1);
  EXPECT_EQ(BitmapDepth(1), 16);
  gpu::Surface* s = surfaceOf(1);
  const std::uint16_t white = 0xFFFF, red = 0xF800;
  std::memcpy(s->row(0), &white, 2);
  std::memcpy(s->row(0) + 2, &red, 2);
  FadeBitmap(1, 50);
  // Red 15, green 31, blue 15: the top bit belongs to red alone.
  EXPECT_EQ(read(s, 2, 1), (Pixels{0x7BEF, 0x7800}));
  BlurBitmap(1, 2);
  // At level 2 the first pixel keeps only itself, and the second averages both: red 15, green (31
  // + 0) / 2 = 15, blue (15 + 0) / 2 = 7, giving 0x79E7.
  EXPECT_EQ(read(s, 2, 1), (Pixels{0x7BEF, 0x79E7}));

  // -1 returns new bitmaps to 32 bits, so later tests are not left with 16-bit bitmaps.
  SetBitmapFormat(-1);
  CreateBitmap(2, 1, 1);
  EXPECT_EQ(BitmapDepth(2), 32);
}

TEST_F(BitmapPixelBlock, BitmapsGoToPackedRowsAndBack) {
  const Pixels pixels = {1, 2, 3, 4, 5, 6};
  make(1, 3, 2, pixels);
  int w = 0, h = 0, depth = 0;
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  ASSERT_TRUE(GetBitmapData(1, 1, w, h, depth, data, size));
  // 3 x 2 pixels at 4 bytes each give 24 bytes with no padding between rows.
  EXPECT_EQ((std::vector<int>{w, h, depth, int(size)}), (std::vector<int>{3, 2, 32, 24}));
  EXPECT_EQ(std::memcmp(data, pixels.data(), 24), 0);

  MakeBitmapFromData(32, 5, 3, 2, data, size);
  EXPECT_EQ(BitmapWidth(5), 3);
  EXPECT_EQ(read(5), pixels);
  // Three rows of 3 pixels need 36 bytes, but only 24 are given, so no bitmap is made.
  MakeBitmapFromData(32, 6, 3, 3, data, size);  // promises more rows than it holds
  EXPECT_EQ(BitmapExist(6), 0);
  // With 0 as its second argument the call returns false and leaves data null.
  EXPECT_FALSE(GetBitmapData(1, 0, w, h, depth, data, size));
  EXPECT_EQ(data, nullptr);

  // A missing bitmap gives no block.
  EXPECT_FALSE(GetBitmapData(9, 1, w, h, depth, data, size));
  EXPECT_EQ(data, nullptr);

  // The screen gives its display-sized rows.
  ASSERT_TRUE(GetBitmapData(0, 1, w, h, depth, data, size));
  EXPECT_EQ(size, 640u * 480u * 4u);
  // The screen's block is given back with 0, as for bitmap 1 above.
  GetBitmapData(0, 0, w, h, depth, data, size);
}

TEST_F(BitmapPixelBlock, SixteenBitRowsKeepTheirDepthOrAreConvertedForTheScreen) {
  const std::uint16_t rows[2] = {0xF800, 0x001F};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(rows);
  // 2 pixels at 2 bytes give 4 bytes.
  MakeBitmapFromData(16, 4, 2, 1, bytes, 4);
  EXPECT_EQ(BitmapDepth(4), 16);
  EXPECT_EQ(read(4), (Pixels{0xF800, 0x001F}));

  MakeBitmapFromData(16, 0, 2, 1, bytes, 4);
  // On the screen the 16-bit words are converted to its format, so 0xF800 reads as red and 0x001F
  // as blue, and the screen keeps its size.
  EXPECT_EQ(rgb(read(GetCoreData()->backBuffer, 2, 1)), rgb({kRed, kBlue}));
  EXPECT_EQ(BitmapWidth(0), 640);
}

}  // namespace
}  // namespace vexlor::testing
