/*
 * Checks the device's surface-to-surface copies: which surface kinds, rects and filters
 * stretchRect accepts, the pixels its point and linear filters produce, and the read-back, upload
 * and colour-fill calls. The fixture adds two helpers that create a render target or an off-screen
 * plain surface and return an owning reference. Each test calls makeDevice first; its back buffer
 * is a copy destination and the surface that px and countPixels read here unless another surface
 * is named.
 */
#include <gtest/gtest.h>

#include "gpu_test_support.h"

namespace vexlor::platform::gpu::testing {
namespace {

class CopyTest : public GpuTest {
 protected:
  // These helpers use EXPECT_EQ because gtest's ASSERT macros only work in functions returning
  // void; a failed creation is reported and the test goes on with whatever pointer was adopted.
  Ref<Surface> renderTarget(std::uint32_t w, std::uint32_t h, Format f = Format::X8R8G8B8) {
    Surface* s = nullptr;
    EXPECT_EQ(dev->createRenderTarget(w, h, f, MultiSample::None, 0, true, &s), kOk);
    return Ref<Surface>::adopt(s);
  }
  Ref<Surface> plain(std::uint32_t w, std::uint32_t h, Pool pool, Format f = Format::X8R8G8B8) {
    Surface* s = nullptr;
    EXPECT_EQ(dev->createOffscreenPlainSurface(w, h, f, pool, &s), kOk);
    return Ref<Surface>::adopt(s);
  }
};

TEST_F(CopyTest, StretchRectValidation) {
  makeDevice(16, 16);
  auto rt = renderTarget(8, 8);
  auto sys = plain(8, 8, Pool::SystemMem);
  auto off = plain(8, 8, Pool::Default);
  Texture* t = nullptr;
  // Same size and format as the render-target texture below but without render-target usage, so
  // the two differ only in usage.
  ASSERT_EQ(dev->createTexture(8, 8, 1, 0, Format::X8R8G8B8, Pool::Default, &t), kOk);
  auto tex = Ref<Texture>::adopt(t);
  Surface* lv = nullptr;
  tex->getSurfaceLevel(0, &lv);
  auto texLevel = Ref<Surface>::adopt(lv);
  // t and lv are reused because adopt has already taken over the first texture's and level's
  // references.
  ASSERT_EQ(dev->createTexture(8, 8, 1, kUsageRenderTarget, Format::X8R8G8B8, Pool::Default, &t), kOk);
  auto rtTex = Ref<Texture>::adopt(t);
  rtTex->getSurfaceLevel(0, &lv);
  auto rtTexLevel = Ref<Surface>::adopt(lv);

  // apart touches inside only at a corner: right and bottom are excluded, so (4,4) is not in
  // inside and the two do not overlap. past has right 9 on an 8-wide surface.
  Rect inside{0, 0, 4, 4}, overlapping{2, 2, 6, 6}, apart{4, 4, 8, 8}, past{4, 4, 9, 8};
  struct Case { const char* name; Surface* src; const Rect* sr; Surface* dst; const Rect* dr; TextureFilter f; Result want; };
  const Case cases[] = {
      {"render target to back buffer", rt.get(), nullptr, back.get(), nullptr, TextureFilter::Point, kOk},
      {"off-screen to render target", off.get(), nullptr, rt.get(), nullptr, TextureFilter::Linear, kOk},
      {"render-target texture both ways", rtTexLevel.get(), &inside, rt.get(), &apart, TextureFilter::None, kOk},
      {"into a render-target texture", rt.get(), nullptr, rtTexLevel.get(), nullptr, TextureFilter::Point, kOk},
      {"from a plain texture", texLevel.get(), nullptr, rt.get(), nullptr, TextureFilter::Point, kInvalidCall},
      {"into a plain texture", rt.get(), nullptr, texLevel.get(), nullptr, TextureFilter::Point, kInvalidCall},
      {"into an off-screen surface", rt.get(), nullptr, off.get(), nullptr, TextureFilter::Point, kInvalidCall},
      {"from system memory", sys.get(), nullptr, rt.get(), nullptr, TextureFilter::Point, kInvalidCall},
      {"source rect past the edge", rt.get(), &past, back.get(), nullptr, TextureFilter::Point, kInvalidCall},
      {"dest rect past the edge", back.get(), nullptr, rt.get(), &past, TextureFilter::Point, kInvalidCall},
      {"same surface overlapping", rt.get(), &inside, rt.get(), &overlapping, TextureFilter::Point, kInvalidCall},
      {"same surface apart", rt.get(), &inside, rt.get(), &apart, TextureFilter::Point, kOk},
      {"anisotropic filter", rt.get(), nullptr, back.get(), nullptr, TextureFilter::Anisotropic, kInvalidCall},
      {"null source", nullptr, nullptr, back.get(), nullptr, TextureFilter::Point, kInvalidCall},
  };
  // The cases share one device, and each is judged by its return code alone.
  for (const Case& c : cases)
    EXPECT_EQ(dev->stretchRect(c.src, c.sr, c.dst, c.dr, c.f), c.want) << c.name;
}

TEST_F(CopyTest, StretchRectPointAndLinearResults) {
  makeDevice(8, 2);
  auto src = renderTarget(2, 1);
  // Source: black, white.
  Rect l{0, 0, 1, 1}, r{1, 0, 2, 1};
  // clear writes to the current render target, so the source is bound while its two halves are
  // cleared and the back buffer is bound again afterwards.
  dev->setRenderTarget(0, src.get());
  dev->clear(1, &l, kClearTarget, 0xFF000000, 1, 0);
  dev->clear(1, &r, kClearTarget, 0xFFFFFFFF, 1, 0);
  dev->setRenderTarget(0, back.get());
  Rect row0{0, 0, 8, 1}, row1{0, 1, 8, 2};
  // Both rows stretch the same 2 texels across 8 pixels; only the filter differs.
  ASSERT_EQ(dev->stretchRect(src.get(), nullptr, back.get(), &row0, TextureFilter::Point), kOk);
  ASSERT_EQ(dev->stretchRect(src.get(), nullptr, back.get(), &row1, TextureFilter::Linear), kOk);
  // With point filtering each texel fills exactly four destination pixels.
  const std::uint32_t point[8] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                                  0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(px(x, 0), point[x]) << x;
  // Pixel 0 maps to source x 0.125 and pixel 1 to 0.375, both before the first texel centre at
  // 0.5, so they clamp to black; pixel 7 maps to 1.875, past the last centre, and stays white.
  EXPECT_EQ(px(0, 1), 0xFF000000u);  // ends stay exact
  EXPECT_EQ(px(1, 1), 0xFF000000u);
  // Pixel 3's centre, 3.5, maps to 3.5 / 4 = 0.875 in the source, 0.375 past the first centre:
  // 0.375 * 255 rounds to 0x60. Pixel 4 gives 0.625 * 255, rounded to 0x9F.
  EXPECT_EQ(px(3, 1), 0xFF606060u);  // 3/8 of the way between the texel centres
  EXPECT_EQ(px(4, 1), 0xFF9F9F9Fu);
  EXPECT_EQ(px(7, 1), 0xFFFFFFFFu);
}

TEST_F(CopyTest, ReadBackUpdateAndFill) {
  makeDevice(4, 4);
  clearTo(0xFF102030);
  auto sys = plain(4, 4, Pool::SystemMem);
  // Reads the back buffer into a system-memory surface of the same size and format; the three
  // checks after it refuse a wrong size, a wrong format and a default-pool destination.
  ASSERT_EQ(dev->getRenderTargetData(back.get(), sys.get()), kOk);
  EXPECT_EQ(px(3, 3, sys.get()), 0xFF102030u);
  auto wrongSize = plain(4, 2, Pool::SystemMem);
  EXPECT_EQ(dev->getRenderTargetData(back.get(), wrongSize.get()), kInvalidCall);
  auto wrongFormat = plain(4, 4, Pool::SystemMem, Format::R5G6B5);
  EXPECT_EQ(dev->getRenderTargetData(back.get(), wrongFormat.get()), kInvalidCall);
  auto off = plain(4, 4, Pool::Default);
  EXPECT_EQ(dev->getRenderTargetData(back.get(), off.get()), kInvalidCall);

  // System memory to the back buffer, to a point.
  LockedRect lr;
  // Locks the whole surface with no flags and writes the first pixel as one 32-bit word, the size
  // of an X8R8G8B8 pixel.
  sys->lockRect(lr, nullptr, 0);
  static_cast<std::uint32_t*>(lr.bits)[0] = 0xFFABCDEF;
  sys->unlockRect();
  Rect one{0, 0, 1, 1};
  Point at{2, 1};
  // Copies the 1x1 rect from system memory to the back buffer with its top-left at (2,1).
  ASSERT_EQ(dev->updateSurface(sys.get(), &one, back.get(), &at), kOk);
  EXPECT_EQ(px(2, 1), 0xFFABCDEFu);
  // x 4 is the width of the 4-wide back buffer, so the pixel would land outside it.
  Point tooFar{4, 0};
  EXPECT_EQ(dev->updateSurface(sys.get(), &one, back.get(), &tooFar), kInvalidCall);
  // The reverse direction, back buffer into system memory, is refused.
  EXPECT_EQ(dev->updateSurface(back.get(), nullptr, sys.get(), nullptr), kInvalidCall);

  Rect fill{1, 1, 3, 2};
  // Covers x 1 and 2 of row 1; the count of 2 also shows that no other pixel already had that
  // colour.
  ASSERT_EQ(dev->colorFill(back.get(), &fill, 0xFF00FF00), kOk);
  EXPECT_EQ(countPixels(0xFF00FF00), 2);
  // Filling a system-memory surface is refused.
  EXPECT_EQ(dev->colorFill(sys.get(), nullptr, 0), kInvalidCall);
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
