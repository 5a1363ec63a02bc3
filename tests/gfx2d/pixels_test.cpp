#include <functional>

#include "gfx2d_fixture.h"

namespace vexlor::testing {
namespace {

using Gfx2DPixels = Gfx2DTest;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

PixelSet around(int cx, int cy, std::initializer_list<std::pair<int, int>> offsets) {
  PixelSet out;
  for (auto [dx, dy] : offsets) out.insert({cx + dx, cy + dy});
  return out;
}

// The 8 mirror images of each octant point.
PixelSet mirrored(int cx, int cy, std::initializer_list<std::pair<int, int>> octant) {
  PixelSet out;
  for (auto [a, b] : octant)
    for (auto [dx, dy] : {std::pair{a, b}, {b, a}, {b, -a}, {a, -b}, {-a, -b}, {-b, -a}, {-b, a}, {-a, b}})
      out.insert({cx + dx, cy + dy});
  return out;
}

TEST_F(Gfx2DPixels, CirclePlotsTheMirroredOctantWalk) {
  start(64, 64);
  Ink(kWhite, 0);
  Circle(30, 30, 5);
  EXPECT_EQ(lit(), mirrored(30, 30, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 4}}));

  Cls(0);
  Circle(30, 30, 0);
  EXPECT_EQ(lit(), around(30, 30, {{0, 0}}));

  // A negative radius plots the starting points only.
  Cls(0);
  Circle(30, 30, -3);
  EXPECT_EQ(lit(), around(30, 30, {{0, -3}, {0, 3}, {-3, 0}, {3, 0}}));
}

TEST_F(Gfx2DPixels, CircleIsClippedAtTheSurfaceEdge) {
  start(32, 32);
  Ink(kWhite, 0);
  Circle(0, 0, 5);
  EXPECT_EQ(lit(), around(0, 0, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 4}, {5, 3}, {5, 2}, {5, 1}, {5, 0}}));
  // Centres at the ends of the int range: nothing drawn, nothing overflows.
  Circle(2147483647, 0, 3);
  Circle(-2147483647 - 1, 0, 3);
  Circle(0, 2147483647, -3);
  Circle(2147483647, 0, 1000000000);  // wholly off the surface: no walk at all
  EXPECT_EQ(lit().size(), 9u);
}

TEST_F(Gfx2DPixels, EllipseFollowsTheAngleWalk) {
  start(64, 64);
  Ink(kWhite, 0);
  struct Case {
    int xr, yr;
    std::initializer_list<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      // The first step drops straight to the centre row; the start point is never drawn.
      {2, 1, {{-1, 0}, {0, 0}, {1, 0}}},
      // A zero width walks down to cos(2) of the height and is mirrored.
      {0, 3, {{0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}},
  };
  for (const Case& c : cases) {
    Cls(0);
    Ellipse(30, 30, c.xr, c.yr);
    EXPECT_EQ(lit(), around(30, 30, c.pixels)) << c.xr << " x " << c.yr;
  }

  Cls(0);
  Ellipse(30, 30, 20, 10);
  const PixelSet big = lit();
  // The first target after the start is already inside it, and sin never quite reaches
  // 1: both radii come out one pixel short.
  EXPECT_TRUE(big.count({49, 30}) && big.count({11, 30}) && big.count({30, 21}) && big.count({38, 39}));
  EXPECT_FALSE(big.count({50, 30}) || big.count({30, 20}) || big.count({30, 40}) || big.count({39, 39}));
  EXPECT_EQ(big.size(), 104u);
  for (auto [x, y] : big) {
    EXPECT_TRUE(big.count({60 - x, y}) && big.count({x, 60 - y})) << x << "," << y;
    EXPECT_LE(std::abs(x - 30), 19);
    EXPECT_LE(std::abs(y - 30), 9);
  }
}

TEST_F(Gfx2DPixels, DotStaysInsideTheDisplayOnTheScreenButNotOnABitmap) {
  // Each Dot with a lock of its own, then all of them inside one held lock.
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "inside LockPixels" : "without a lock");
    // A back buffer wider than the display, then a bitmap of the same size.
    start(80, 60, gpu::Format::X8R8G8B8, 64, 48);
    if (held) LockPixels();
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {64, 0}, {0, 48}, {79, 59}, {-2147483647 - 1, 0},
                        {0, 2147483647}})
      Dot(x, y, kWhite);
    Dot(63, 47, kWhite);
    UnlockPixels();
    EXPECT_EQ(lit(), around(0, 0, {{63, 47}}));
    EXPECT_EQ(Point(63, 47), kWhite);
    EXPECT_EQ(Point(64, 0), 0u);

    gpu::Surface* s = nullptr;
    ASSERT_EQ(dev->createRenderTarget(80, 60, gpu::Format::X8R8G8B8, gpu::MultiSample::None, 0, true, &s),
              gpu::kOk);
    gpu::Ref<gpu::Surface> bitmap = gpu::Ref<gpu::Surface>::adopt(s);
    std::memset(bitmap->data(), 0, bitmap->pitch() * 60);
    GetCoreData()->currentBitmap = 1;
    GetCoreData()->currentSurface = bitmap.get();
    if (held) LockPixels();
    for (auto [x, y] : {std::pair{-1, 0}, {80, 0}, {0, 60}}) Dot(x, y, kWhite);
    Dot(64, 0, kWhite);
    Dot(79, 59, kWhite);
    UnlockPixels();
    EXPECT_EQ(lit(bitmap.get()), around(0, 0, {{64, 0}, {79, 59}}));
    EXPECT_EQ(Point(79, 59), kWhite);
    bitmap.reset();
    TearDown();
  }
}

TEST_F(Gfx2DPixels, DotAndPointOnSixteenAndThirtyTwoBitSurfaces) {
  struct Case {
    gpu::Format format;
    std::uint32_t color;
    std::uint32_t stored;     // raw pixel
    std::uint32_t readBack;   // Point
    std::uint32_t outside;    // Point off the surface
  };
  const Case cases[] = {
      {gpu::Format::R5G6B5, kWhite, 0xFFFF, kWhite, 0xFF000000u},
      {gpu::Format::R5G6B5, 0x00804020u, 0x8204, 0xFF844121u, 0xFF000000u},
      {gpu::Format::R5G6B5, 0xFF000000u, 0x0000, 0xFF000000u, 0xFF000000u},
      {gpu::Format::X8R8G8B8, 0x12345678u, 0x12345678u, 0x12345678u, 0},
      {gpu::Format::A8R8G8B8, 0x00ABCDEFu, 0x00ABCDEFu, 0x00ABCDEFu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " colour " << std::hex << c.color);
    start(32, 32, c.format);
    EXPECT_EQ(GetPixelsBytes(), gpu::bytesPerPixel(c.format));
    Dot(5, 6, c.color);
    EXPECT_EQ(raw(5, 6), c.stored);
    LockPixels();
    Dot(7, 8, c.color);
    UnlockPixels();
    EXPECT_EQ(raw(7, 8), c.stored);
    EXPECT_EQ(Point(5, 6), c.readBack);
    EXPECT_EQ(Point(-1, 6), c.outside);
    EXPECT_EQ(Point(5, 32), c.outside);
    TearDown();
  }
}

TEST_F(Gfx2DPixels, DotWithoutAColourUsesTheInk) {
  start(16, 16);
  Ink(0xFF00FF00u, 0);
  Dot(3, 4);
  EXPECT_EQ(raw(3, 4), 0xFF00FF00u);
}

TEST_F(Gfx2DPixels, LockIsKeptByDotAndPointAndReleasedByCircleAndEllipse) {
  start(32, 32);
  EXPECT_EQ(GetPixelsPointer(), 0u);
  EXPECT_EQ(GetPixelsPitch(), 0);

  Dot(1, 1, kWhite);  // a lock of its own, given back
  EXPECT_FALSE(back->isLocked());

  LockPixels();
  ASSERT_TRUE(back->isLocked());
  EXPECT_EQ(GetPixelsPointer(), reinterpret_cast<std::uintptr_t>(back->data()));
  EXPECT_EQ(GetPixelsPitch(), int(back->pitch()));
  Dot(2, 2, kWhite);
  Point(2, 2);
  EXPECT_TRUE(back->isLocked());
  Circle(10, 10, 3);
  EXPECT_FALSE(back->isLocked());
  EXPECT_EQ(raw(13, 10), kWhite);  // drawn before the lock went

  LockPixels();
  Ellipse(10, 10, 3, 3);
  EXPECT_FALSE(back->isLocked());

  // The last lock's figures stay readable.
  EXPECT_EQ(GetPixelsPointer(), reinterpret_cast<std::uintptr_t>(back->data()));
  UnlockPixels();  // not locked: nothing
  EXPECT_FALSE(back->isLocked());
}

TEST_F(Gfx2DPixels, ASurfaceThatWillNotLockIsLeftAlone) {
  start(16, 16);
  gpu::LockedRect held;
  ASSERT_EQ(back->lockRect(held, nullptr, 0), gpu::kOk);  // somebody else's lock
  Dot(1, 1, kWhite);
  Circle(8, 8, 3);
  EXPECT_EQ(Point(1, 1), 0u);
  LockPixels();
  EXPECT_EQ(GetPixelsPointer(), 0u);
  back->unlockRect();
  EXPECT_TRUE(lit().empty());
  EXPECT_FALSE(back->isLocked());
}

TEST_F(Gfx2DPixels, DeviceReleaseDropsAHeldLock) {
  start(16, 16);
  LockPixels();
  ASSERT_TRUE(back->isLocked());
  link.life.RefreshD3D(0);
  EXPECT_FALSE(back->isLocked());
  link.life.RefreshD3D(1);
  Dot(1, 1, kWhite);
  EXPECT_EQ(raw(1, 1), kWhite);
}

TEST_F(Gfx2DPixels, DotStopsWritingThroughALockOnceItIsGivenUp) {
  start(16, 16);
  gpu::Surface* s = nullptr;
  ASSERT_EQ(dev->createRenderTarget(16, 16, gpu::Format::X8R8G8B8, gpu::MultiSample::None, 0, true, &s),
            gpu::kOk);
  gpu::Ref<gpu::Surface> bitmap = gpu::Ref<gpu::Surface>::adopt(s);
  CoreData* core = GetCoreData();
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"UnlockPixels", [] { UnlockPixels(); }},
      {"Circle", [] { Circle(-100, -100, 1); }},
      {"Ellipse", [] { Ellipse(-100, -100, 1, 1); }},
      {"device release", [this] { link.life.RefreshD3D(0); }},
      {"module restart", [this, core] {
         link.life.Destructor();
         link.life.Constructor(0, 0, 0, 0);
         link.life.PassCoreData(core);
       }},
  };
  for (const auto& [name, giveUp] : ways) {
    SCOPED_TRACE(name);
    std::memset(back->data(), 0, back->pitch() * 16);
    std::memset(bitmap->data(), 0, bitmap->pitch() * 16);
    core->currentBitmap = 0;
    core->currentSurface = back.get();
    LockPixels();
    Dot(1, 1, kWhite);
    giveUp();
    EXPECT_FALSE(back->isLocked());
    // The next Dot goes to whatever is current now, not into the old lock's memory.
    core->currentBitmap = 1;
    core->currentSurface = bitmap.get();
    Dot(2, 2, kWhite);
    EXPECT_EQ(lit(), around(0, 0, {{1, 1}}));
    EXPECT_EQ(lit(bitmap.get()), around(0, 0, {{2, 2}}));
    EXPECT_FALSE(bitmap->isLocked());
    link.life.RefreshD3D(1);
  }
}

TEST_F(Gfx2DPixels, LockOutlivesADeletedBitmap) {
  start(16, 16);
  gpu::Surface* s = nullptr;
  ASSERT_EQ(dev->createRenderTarget(16, 16, gpu::Format::X8R8G8B8, gpu::MultiSample::None, 0, true, &s),
            gpu::kOk);
  GetCoreData()->currentBitmap = 1;
  GetCoreData()->currentSurface = s;
  LockPixels();
  s->release();  // the bitmap's owner lets go while locked
  GetCoreData()->currentSurface = back.get();
  Dot(3, 3, kWhite);  // into the locked bitmap's memory, still alive (the sanitizer watches)
  UnlockPixels();
  EXPECT_TRUE(lit().empty());
}

TEST(Gfx2DNoDisplay, CommandsDoNothingWithoutADeviceOrSurface) {
  FillCoreData();
  Gfx2DLink link{};
  fillGfx2DLink(link);
  link.life.Constructor(0, 0, 0, 0);
  link.life.PassCoreData(GetCoreData());
  Cls(Rgb(1, 2, 3));
  Box(0, 0, 10, 10);
  Line(0, 0, 10, 10);
  GradientBox(0, 0, 10, 10, 1, 2, 3, 4);
  CopyArea(0, 0, 10, 10, 5, 5);
  Dot(1, 1);
  Circle(5, 5, 3);
  Ellipse(5, 5, 3, 2);
  LockPixels();
  EXPECT_EQ(Point(1, 1), 0u);
  EXPECT_EQ(GetPixelsBytes(), 0);
  EXPECT_EQ(GetPixelsPointer(), 0u);
  link.life.Destructor();
}

}  // namespace
}  // namespace vexlor::testing
