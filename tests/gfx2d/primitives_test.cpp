/*
 * Tests of the 2D primitive commands Cls, Box, GradientBox, Line and CopyArea, each checked by
 * reading the back buffer's pixels back through the fixture's lit and raw helpers. Some tests also
 * query the device afterwards for the render states, vertex format and stream stride a command
 * leaves set. This matters because a later command inherits them, as the Line test shows by
 * running after GradientBox. Every test sizes its surface with start(), and CopyArea rewrites the
 * whole buffer before each case so cases cannot affect one another.
 */
#include <climits>

#include "gfx2d_fixture.h"

namespace vexlor::testing {
namespace {

using Gfx2DPrimitives = Gfx2DTest;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Each channel within tol of the expected colour (alpha ignored).
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tol) {
  for (int shift : {0, 8, 16}) {
    int a = int(actual >> shift & 0xFF), e = int(expected >> shift & 0xFF);
    if (std::abs(a - e) > tol)
      return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(Gfx2DPrimitives, ClsFillsTheTargetAndSendsThePrintCursorHome) {
  start(64, 48);
  GetCoreData()->printCursorX = 30;
  GetCoreData()->printCursorY = 20;
  // The fill colour is not zero, so every one of the 64 x 48 = 3072 pixels must count as lit
  // afterwards.
  Cls(0xFF336699u);
  EXPECT_EQ(GetCoreData()->printCursorX, 0);
  EXPECT_EQ(GetCoreData()->printCursorY, 0);
  EXPECT_EQ(lit().size(), 64u * 48u);
  EXPECT_EQ(raw(63, 47), 0xFF336699u);
}

TEST_F(Gfx2DPrimitives, BoxFillsRightAndBottomExclusive) {
  start();
  Ink(kWhite, 0);
  Box(200, 100, 275, 200);
  const PixelSet box = lit();
  // From 200 to 275 across and 100 to 200 down with both far edges excluded gives 75 x 100 = 7500
  // pixels, the last at (274, 199).
  EXPECT_EQ(box.size(), 75u * 100u);
  EXPECT_EQ(*box.begin(), std::make_pair(200, 100));
  EXPECT_EQ(*box.rbegin(), std::make_pair(274, 199));

  Cls(0);
  Box(10, 10, 5, 20);  // inverted: nothing
  Box(-10, -10, 5, 5);  // clipped to the surface
  link.Box(635, 475, 700, 500);
  // The inverted box adds nothing, and (-10, -10)-(5, 5) clips to 0..4 on both axes for 25 pixels.
  // (635, 475)-(700, 500) clips to 635..639 and 475..479 for another 25, which places the edge of
  // the default surface at 640 x 480.
  EXPECT_EQ(lit().size(), 25u + 25u);
}

TEST_F(Gfx2DPrimitives, GradientBoxPutsEachCornerColourAtItsCorner) {
  start(160, 120);
  const std::uint32_t bottomLeft = 0xFFFF0000u, topLeft = 0xFF00FF00u, bottomRight = 0xFF0000FFu,
                      topRight = kWhite;
  // The corner arguments come in the order bottom-left, top-left, bottom-right, top-right. The box
  // covers 10..109 by 10..59, so the probes sit on its outermost pixels, and only the top-left
  // probe must match exactly.
  GradientBox(10, 10, 110, 60, bottomLeft, topLeft, bottomRight, topRight);
  EXPECT_TRUE(near(raw(10, 10), topLeft, 0));
  EXPECT_TRUE(near(raw(109, 10), topRight, 4));
  EXPECT_TRUE(near(raw(10, 59), bottomLeft, 6));
  EXPECT_TRUE(near(raw(109, 59), bottomRight, 8));
  EXPECT_EQ(lit().size(), 100u * 50u);

  // Colour alpha goes through the blend: fully transparent corners change nothing.
  Cls(0xFF202020u);
  GradientBox(10, 10, 110, 60, 0x00FF0000u, 0x00FF0000u, 0x00FF0000u, 0x00FF0000u);
  // Only the colour bits are compared, so the check does not depend on what alpha the back buffer
  // stores.
  EXPECT_EQ(raw(50, 30) & 0xFFFFFF, 0x202020u);
}

TEST_F(Gfx2DPrimitives, GradientBoxLeavesItsStatesSet) {
  start(32, 32);
  GradientBox(0, 0, 8, 8, 1, 2, 3, 4);
  using RS = gpu::RenderState;
  const std::pair<RS, std::uint32_t> states[] = {
      {RS::CullMode, std::uint32_t(gpu::Cull::None)},
      {RS::FillMode, std::uint32_t(gpu::FillMode::Solid)},
      {RS::AlphaBlendEnable, 1},
      {RS::SrcBlend, std::uint32_t(gpu::Blend::SrcAlpha)},
      {RS::DestBlend, std::uint32_t(gpu::Blend::InvSrcAlpha)},
      {RS::ZEnable, 0},
      {RS::DitherEnable, 0},
      {RS::Lighting, 0},
      {RS::ColorVertex, 1},
      {RS::DiffuseMaterialSource, std::uint32_t(gpu::MaterialColorSource::Color1)},
      {RS::SpecularEnable, 0},
      {RS::FogEnable, 0},
      {RS::ZWriteEnable, 0},
      {RS::MultiSampleAntialias, 0},
  };
  for (auto [state, expected] : states) {
    // Starting from ~0 means a query that writes nothing fails the check instead of passing by
    // chance on a zero.
    std::uint32_t v = ~0u;
    dev->getRenderState(state, &v);
    EXPECT_EQ(v, expected) << "render state " << std::uint32_t(state);
  }
  std::uint32_t v = 0;
  dev->getFVF(&v);
  EXPECT_EQ(v, gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
  dev->getSamplerState(0, gpu::SamplerState::AddressU, &v);
  EXPECT_EQ(v, std::uint32_t(gpu::TextureAddress::Clamp));
  dev->getSamplerState(0, gpu::SamplerState::MinFilter, &v);
  EXPECT_EQ(v, std::uint32_t(gpu::TextureFilter::Point));
  dev->getSamplerState(0, gpu::SamplerState::MipFilter, &v);
  EXPECT_EQ(v, std::uint32_t(gpu::TextureFilter::None));
  dev->getTextureStageState(0, gpu::TextureStageState::ColorOp, &v);
  EXPECT_EQ(v, std::uint32_t(gpu::TextureOp::SelectArg1));
  dev->getTextureStageState(0, gpu::TextureStageState::AlphaArg2, &v);
  EXPECT_EQ(v, gpu::kTaDiffuse);
}

TEST_F(Gfx2DPrimitives, LineDrawsInTheInkWithBlendingOff) {
  start(64, 48);
  // A 1 x 1 box with zero colours is drawn only for the states it leaves behind, alpha blending
  // among them.
  GradientBox(0, 0, 1, 1, 0, 0, 0, 0);  // leaves alpha blending on
  // With blending still on, alpha 0 ink would leave the background unchanged. Red showing on every
  // pixel of the line proves Line turned blending off.
  Ink(0x00FF0000u, 0);  // transparent ink still draws: blending is turned off
  Line(5, 20, 40, 20);
  const PixelSet line = lit();
  ASSERT_FALSE(line.empty());
  EXPECT_TRUE(line.count({20, 20}));
  for (auto [x, y] : line) {
    EXPECT_EQ(y, 20);
    EXPECT_TRUE(x >= 5 && x <= 40) << x;
    EXPECT_EQ(raw(x, y) & 0xFFFFFF, 0xFF0000u);
  }

  std::uint32_t v = ~0u;
  for (auto state : {gpu::RenderState::FogEnable, gpu::RenderState::AlphaBlendEnable,
                     gpu::RenderState::AlphaTestEnable}) {
    dev->getRenderState(state, &v);
    EXPECT_EQ(v, 0u) << std::uint32_t(state);
  }
  dev->getFVF(&v);
  EXPECT_EQ(v, gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
  gpu::VertexBuffer* vb = nullptr;
  std::uint32_t offset = 0, stride = 0;
  dev->getStreamSource(0, &vb, &offset, &stride);
  // An XYZRHW position is four floats (16 bytes), plus a 4-byte diffuse colour, giving 20 bytes
  // per vertex.
  EXPECT_EQ(stride, 20u);
  if (vb) vb->release();
}

// Every pixel gets its own colour, so a copy shows exactly where each pixel came from.
std::uint32_t pattern(int x, int y) { return 0xFF000000u | std::uint32_t(x) << 8 | std::uint32_t(y); }

TEST_F(Gfx2DPrimitives, CopyAreaCopiesOverlapsAndClipsToTheSurface) {
  struct Case {
    const char* what;
    int destX, destY, width, height, srcX, srcY;
    // What should land: a w x h area at (dl, dt) taken from (sl, st).
    int dl, dt, w, h, sl, st;
  };
  // Each expected area is the request clipped on both sides. For example, a source at (50, 30) of
  // 30 x 30 on the 64 x 48 surface keeps 64-50 = 14 by 48-30 = 18. A source at (-4, -2) drops 4
  // columns and 2 rows, so it lands at (24, 22) as 6 x 8 from (0, 0). INT_MAX sides must clip to
  // 63 x 47 from (1, 1) without overflowing.
  const Case cases[] = {
      {"overlap down-right", 13, 12, 30, 20, 10, 10, 13, 12, 30, 20, 10, 10},
      {"overlap up-left", 5, 4, 30, 20, 10, 10, 5, 4, 30, 20, 10, 10},
      {"source past the far edges", 0, 0, 30, 30, 50, 30, 0, 0, 14, 18, 50, 30},
      {"destination past the far edges", 50, 40, 30, 30, 0, 0, 50, 40, 14, 8, 0, 0},
      {"source before the near edges", 20, 20, 10, 10, -4, -2, 24, 22, 6, 8, 0, 0},
      {"destination before the near edges", -5, -3, 10, 10, 30, 30, 0, 0, 5, 7, 35, 33},
      {"huge size", 0, 0, INT_MAX, INT_MAX, 1, 1, 0, 0, 63, 47, 1, 1},
      {"source off the surface", 0, 0, 10, 10, 100, 0, 0, 0, 0, 0, 0, 0},
      {"negative width", 0, 0, -5, 10, 10, 10, 0, 0, 0, 0, 0, 0},
  };
  start(64, 48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t p = pattern(x, y);
        // Writes 4 bytes per pixel straight into each row, which relies on the 32-bit format that
        // start(64, 48) uses.
        std::memcpy(back->row(y) + x * 4, &p, 4);
      }
    CopyArea(c.destX, c.destY, c.width, c.height, c.srcX, c.srcY);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= c.dl && x < c.dl + c.w && y >= c.dt && y < c.dt + c.h;
        // Maps a destination pixel back to its source by undoing the destination offset and adding
        // the source offset.
        const std::uint32_t expected = inside ? pattern(x - c.dl + c.sl, y - c.dt + c.st) : pattern(x, y);
        // Every mismatch is counted, but only the first three are reported, so one bad case does
        // not flood the output.
        if (raw(x, y) != expected && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << raw(x, y) << " not " << expected;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Gfx2DPrimitives, CopyAreaOnSixteenBitSurfaces) {
  start(32, 32, gpu::Format::R5G6B5);
  Dot(2, 3, kWhite);
  Dot(3, 3, 0xFF0000FFu);
  // Copies the 2 x 1 pair at (2, 3) to (20, 21). White packs to 0xFFFF, and pure blue's 255 packs
  // into the five blue bits as 0x001F.
  link.CopyArea(20, 21, 2, 1, 2, 3);
  EXPECT_EQ(raw(20, 21), 0xFFFFu);
  EXPECT_EQ(raw(21, 21), 0x001Fu);
}

}  // namespace
}  // namespace vexlor::testing
