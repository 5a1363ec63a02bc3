// What sprites put on the screen: exact texels, placement, order, colour, the backdrop
// modes and the frame cycle's entries.
#include <functional>
#include <string>
#include <vector>

#include "core/engine_fixture.h"
#include "image/sprite_fixture.h"
#include "platform/gpu/pixel_format.h"
#include "platform/os/window.h"
#include "tests/platform/gpu/soft/draw_routes.h"
#include "vexlor/core.h"
#include "vexlor/image.h"

namespace vexlor::testing {
namespace {

// Opaque, every texel different, none black.
std::uint32_t pattern(int x, int y) { return 0xFF000000u | std::uint32_t(x * 20 + 5) << 16 | std::uint32_t(y * 30 + 5) << 8 | 0x11; }

TEST_F(SpriteTest, UnscaledPixelsAreExactTexels) {
  constexpr int w = 8, h = 6;
  makePicture(1, w, h, pattern);
  struct Case {
    const char* name;
    std::function<void()> setup;
    int left, top;                         // where texel (0, 0) of the unturned picture lands
    std::function<std::uint32_t(int, int)> expect;  // texel shown at picture cell (x, y)
  };
  const Case cases[] = {
      {"plain", [] {}, 100, 50, pattern},
      {"offset", [] { OffsetSprite(1, 3, 2); }, 97, 48, pattern},
      {"mirrored", [] { MirrorSprite(1); }, 100, 50, [](int x, int y) { return pattern(w - 1 - x, y); }},
      {"flipped", [] { FlipSprite(1); }, 100, 50, [](int x, int y) { return pattern(x, h - 1 - y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScreen(0xFF000000u);
    Sprite(1, 100, 50, 1);
    c.setup();
    drawSprites();
    EXPECT_EQ(litBox(), (gpu::Rect{c.left, c.top, c.left + w, c.top + h}));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(pixel(c.left + x, c.top + y), c.expect(x, y) & 0xFFFFFF) << x << "," << y;
    DeleteSprite(1);
  }
  EXPECT_EQ(errorCell, 0);
}


// A sprite or pasted image shown texel for pixel is copied by the device, one scaled even
// by 1 % is not; either way the bytes are those of the device's general routine.
TEST_F(SpriteTest, UnscaledSpritesAreCopiedTexelForPixel) {
  // 128 texels wide: scaled by 101 %, it covers 129 pixels.
  makePicture(1, 128, 128, [](int x, int y) {
    return ((x + y) % 3 ? 0xFF000000u : 0x80000000u) | std::uint32_t(x * 2) << 16 | std::uint32_t(y * 2) << 8 | 0x11;
  });
  struct Case {
    const char* name;
    std::function<void()> draw;
    bool copied;
  };
  auto sprite = [this](int x, int y, const std::function<void()>& set) {
    Sprite(1, x, y, 1);
    set();
    drawSprites();
    DeleteSprite(1);
  };
  const Case cases[] = {
      {"unscaled", [&] { sprite(100, 50, [] {}); }, true},
      {"half transparent", [&] { sprite(100, 50, [] { SetSpriteAlpha(1, 0x80); }); }, true},
      {"tinted", [&] { sprite(100, 50, [] { SetSpriteDiffuse(1, 255, 0, 128); }); }, true},
      {"clipped at the top left", [&] { sprite(-5, -9, [] {}); }, true},
      {"clipped at the bottom right", [&] { sprite(630, 470, [] {}); }, true},
      {"scaled by 101 %", [&] { sprite(100, 50, [] { ScaleSprite(1, 101); }); }, false},
      {"pasted sprite", [&] {
         Sprite(1, 300, 300, 1);
         PasteSprite(1, 20, 30);
         DeleteSprite(1);
       }, true},
      {"pasted image", [] { PasteImage(1, 50, 60, 1); }, true},
  };
  for (const Case& c : cases) {
    auto picture = [&](bool generic, std::uint64_t& copies) {
      useGeneralRoutineOnly(*dev, generic);
      clearScreen(0xFF204060u);
      const std::uint64_t before = copyDraws(*dev);
      c.draw();
      copies = copyDraws(*dev) - before;
      std::vector<std::uint32_t> out;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) out.push_back(pixel(x, y));
      return out;
    };
    std::uint64_t fastCopies = 0, generalCopies = 0;
    const auto fast = picture(false, fastCopies);
    EXPECT_EQ(fast, picture(true, generalCopies)) << c.name;
    EXPECT_EQ(fastCopies > 0, c.copied) << c.name;
    EXPECT_EQ(generalCopies, 0u) << c.name;
  }
  useGeneralRoutineOnly(*dev, false);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(SpriteTest, SizeScaleAndTurnPlaceTheBox) {
  makeSolid(1, 10, 6, 0xFFFFFFFFu);
  struct Case {
    const char* name;
    std::function<void()> setup;
    gpu::Rect box;
  };
  const Case cases[] = {
      {"scale 200", [] { ScaleSprite(1, 200); }, {100, 100, 120, 112}},
      {"stretch 50 x 300", [] { StretchSprite(1, 50, 300); }, {100, 100, 105, 118}},
      {"size 30 x 20", [] { SizeSprite(1, 30, 20); }, {100, 100, 130, 120}},
      {"offset scaled with the picture", [] { OffsetSprite(1, 5, 3); ScaleSprite(1, 200); }, {90, 94, 110, 106}},
      {"offset not scaled with a size", [] { OffsetSprite(1, 5, 3); SizeSprite(1, 30, 20); }, {95, 97, 125, 117}},
      // A quarter turn about the hot spot swings the picture to the left of x, below y.
      {"rotated 90", [] { RotateSprite(1, 90); }, {95, 100, 101, 110}},
      {"rotated 180 about its centre", [] { OffsetSprite(1, 5, 3); RotateSprite(1, 180); }, {96, 98, 106, 104}},
      {"moved at 90 degrees", [] { RotateSprite(1, 90); MoveSprite(1, 10); RotateSprite(1, 0); }, {110, 100, 120, 106}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearScreen(0xFF000000u);
    Sprite(1, 100, 100, 1);
    c.setup();
    drawSprites();
    EXPECT_EQ(litBox(), c.box);
    DeleteSprite(1);
  }
  EXPECT_EQ(errorCell, 0);
}

TEST_F(SpriteTest, PriorityThenNumberDecidesWhatIsOnTop) {
  makeSolid(1, 4, 4, 0xFFFF0000u);
  makeSolid(2, 4, 4, 0xFF00FF00u);
  makeSolid(3, 4, 4, 0xFF0000FFu);
  Sprite(7, 10, 10, 2);
  Sprite(5, 10, 10, 1);
  drawSprites();
  EXPECT_EQ(pixel(11, 11), 0x00FF00u);  // equal priority: the higher number is drawn last

  Sprite(2, 10, 10, 3);
  SetSpritePriority(2, 1);
  drawSprites();
  EXPECT_EQ(pixel(11, 11), 0x0000FFu);  // a higher priority goes over, whatever its number

  SetSpritePriority(2, -1);  // never drawn
  HideSprite(7);
  clearScreen(0xFF000000u);
  drawSprites();
  EXPECT_EQ(pixel(11, 11), 0xFF0000u);
}

TEST_F(SpriteTest, AlphaAndDiffuseModulateTheTexels) {
  const std::uint32_t bg = 0xFF204060u;
  makeSolid(1, 4, 4, 0x80C08040u);  // half-transparent texels
  makeSolid(2, 4, 4, 0xFFC08040u);
  auto blend = [](std::uint32_t c, std::uint32_t a, std::uint32_t d) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8)
      out |= std::min<std::uint32_t>(gpu::mul255((c >> sh) & 255, a) + gpu::mul255((d >> sh) & 255, 255 - a), 255) << sh;
    return out;
  };
  clearScreen(bg);
  Sprite(1, 0, 0, 1);
  Sprite(2, 10, 0, 2);
  SetSpriteAlpha(2, 0x40);
  Sprite(3, 20, 0, 2);
  SetSpriteDiffuse(3, 255, 0, 128);
  Sprite(4, 30, 0, 1);
  SetSprite(4, 0, 0);  // blending off: the texels land as they are
  drawSprites();
  EXPECT_EQ(pixel(1, 1), blend(0xC08040, 0x80, bg));
  EXPECT_EQ(pixel(11, 1), blend(0xC08040, 0x40, bg));
  EXPECT_EQ(pixel(21, 1), 0xC00020u);
  EXPECT_EQ(pixel(31, 1), 0xC08040u);
}

TEST_F(SpriteTest, LinearFilterMixesNeighbouringTexels) {
  makePicture(1, 2, 1, [](int x, int) { return x ? 0xFFFF0000u : 0xFF0000FFu; });
  Sprite(1, 0, 0, 1);
  StretchSprite(1, 400, 100);
  drawSprites();
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(x, 0), x < 4 ? 0x0000FFu : 0xFF0000u) << x;
  SetSpriteFilter(1);
  drawSprites();
  bool mixed = false;
  for (int x = 0; x < 8; ++x) mixed |= (pixel(x, 0) & 0xFF0000) && (pixel(x, 0) & 0xFF);
  EXPECT_TRUE(mixed);
}

TEST_F(SpriteTest, ManySpritesAreAllDrawnInOneFrame) {
  makeSolid(1, 2, 2, 0xFFFFFFFFu);
  constexpr int kCount = 450;
  for (int i = 0; i < kCount; ++i) Sprite(i + 1, (i % 30) * 4, (i / 30) * 4, 1);
  dev->resetStatistics();
  drawSprites();
  EXPECT_EQ(dev->statistics().drawCalls, std::uint64_t(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_NE(pixel((i % 30) * 4 + 1, (i / 30) * 4 + 1), 0u) << i;
}

TEST_F(SpriteTest, PastingDrawsNowAndLeavesNothingBehind) {
  makePicture(1, 8, 6, pattern);
  Sprite(1, 300, 300, 1);
  HideSprite(1);
  PasteSprite(1, 20, 30);
  EXPECT_EQ(pixel(20, 30), pattern(0, 0) & 0xFFFFFF);
  EXPECT_EQ(pixel(27, 35), pattern(7, 5) & 0xFFFFFF);
  EXPECT_EQ(SpriteX(1), 300);
  EXPECT_EQ(SpriteVisible(1), 0);
  clearScreen(0xFF000000u);
  drawSprites();
  EXPECT_EQ(litBox(), gpu::Rect{});

  // An image pasted through the image module's routine: no sprite is made.
  DeleteSprite(1);
  sprite::pasteImage(1, 50, 60, 1.0f, 1.0f, 0);
  EXPECT_EQ(pixel(50, 60), pattern(0, 0) & 0xFFFFFF);
  EXPECT_EQ(pixel(57, 65), pattern(7, 5) & 0xFFFFFF);
  EXPECT_TRUE(sprite::spriteState().sprites.empty());

  // A texture into a rectangle, upside down for a negative v scale.
  clearScreen(0xFF000000u);
  sprite::pasteTexture(image::imageTexture(1), 1.0f, -1.0f, 0, 0, 8, 6);
  EXPECT_EQ(pixel(0, 0), pattern(0, 5) & 0xFFFFFF);
  EXPECT_EQ(pixel(7, 5), pattern(7, 0) & 0xFFFFFF);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(SpriteTest, BackdropModesClearOrRestoreTheScreen) {
  makeSolid(1, 4, 4, 0xFFFFFFFFu);
  // The first sprite switches on clearing to the backdrop colour.
  clearScreen(0xFF303030u);
  Sprite(1, 10, 10, 1);
  drawSprites();
  sprites.AfterBegin();
  EXPECT_EQ(pixel(11, 11), 0x000080u);
  EXPECT_EQ(GetCoreData()->camera0BackdropColor, 0xFF000080u);

  // Restore mode puts back what was under the sprites.
  SetSprite(1, 1, 1);
  clearScreen(0xFF303030u);
  sprites.Update();
  drawSprites();
  EXPECT_EQ(pixel(11, 11), 0xFFFFFFu);
  sprites.AfterBegin();
  EXPECT_EQ(pixel(11, 11), 0x303030u);

  // With the last sprite gone the backdrop is off, and a new sprite does not turn it on.
  DeleteSprite(1);
  Sprite(2, 10, 10, 1);
  drawSprites();
  sprites.Update();
  sprites.AfterBegin();
  EXPECT_EQ(pixel(11, 11), 0xFFFFFFu);
}

// The real display and frame cycle: sprites over the finished frame by default, or into
// the new frame, over the cleared backdrop, when they go behind the 3D.
class SpriteEngineTest : public EngineTest {
 protected:
  // The engine's tear-down leaves these two modules to their owners.
  void TearDown() override {
    if (auto d = GetLinkTable().sprite.life.Destructor) d();
    if (auto d = GetLinkTable().image.life.Destructor) d();
    EngineTest::TearDown();
  }
};

TEST_F(SpriteEngineTest, FrameCycleDrawsSpritesOverOrBehind) {
  fillSpriteLink(GetLinkTable().sprite);
  fillImageLink(GetLinkTable().image);
  ASSERT_EQ(start(), 0);
  ASSERT_TRUE(image::makeImage(1, 4, 4));
  gpu::Texture* t = image::imageTexture(1);
  gpu::LockedRect lr;
  ASSERT_EQ(t->lockRect(0, lr, nullptr, 0), gpu::kOk);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      static_cast<std::uint32_t*>(lr.bits)[std::intptr_t(y) * lr.pitch / 4 + x] = 0xFF00FF00u;
  t->unlockRect(0);
  Sprite(1, 40, 30, 1);

  RunFrameCycle();
  std::vector<std::uint32_t> frame;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::os::lastFrame(window(), frame, w, h));
  ASSERT_EQ(w, 640);
  EXPECT_EQ(frame[std::size_t(31) * w + 41] & 0xFFFFFF, 0x00FF00u);

  SetSpritesBehind3D();
  RunFrameCycle();
  gpu::Surface* back = GetCoreData()->backBuffer;
  auto at = [&](int x, int y) { return reinterpret_cast<const std::uint32_t*>(back->row(std::uint32_t(y)))[x] & 0xFFFFFF; };
  EXPECT_EQ(at(41, 31), 0x00FF00u);
  EXPECT_EQ(at(10, 10), 0x000080u);
  EXPECT_EQ(errorCell, 0);
}

}  // namespace
}  // namespace vexlor::testing
