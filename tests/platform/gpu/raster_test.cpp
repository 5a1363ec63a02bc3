/*
 * Tests the device's fixed-function rasteriser by reading back pixels after each step. A step can
 * be a clear, a pre-transformed draw, a texture-stage setup, blending, the alpha, depth and
 * stencil tests, or sampling. Each test builds a small device through GpuTest::makeDevice and sets
 * render, stage and sampler state. It then draws with drawQuad or drawPrimitiveUP and checks exact
 * pixel values or counts with px, raw32 and countPixels. State carries from one draw to the next
 * inside a test, so the order of the set calls within a test matters. The table-driven tests clear
 * before each case, so one case's output cannot leak into the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gpu_test_support.h"

namespace vexlor::platform::gpu::testing {
namespace {

using RasterTest = GpuTest;

TEST_F(RasterTest, ClearHonoursRectsAndTheViewport) {
  makeDevice(16, 16);
  clearTo(0xFF000000);
  Rect rects[2] = {{2, 2, 5, 4}, {10, 10, 30, 30}};
  Viewport vp{0, 0, 12, 12, 0, 1};
  ASSERT_EQ(dev->setViewport(vp), kOk);
  // The clear is limited by both the rect list and the viewport set above. The second rect,
  // {10,10,30,30}, is cut down to 10..11 on each axis.
  ASSERT_EQ(dev->clear(2, rects, kClearTarget, 0xFFFF0000, 1.0f, 0), kOk);
  // 3 x 2 from the first rect, 2 x 2 of the second inside the 12 x 12 viewport.
  EXPECT_EQ(countPixels(0xFFFF0000), 6 + 4);
  EXPECT_EQ(px(2, 2), 0xFFFF0000u);
  EXPECT_EQ(px(5, 2), 0xFF000000u);  // right edge excluded
  EXPECT_EQ(px(11, 11), 0xFFFF0000u);
  EXPECT_EQ(px(12, 12), 0xFF000000u);
  // No rect list: the whole viewport.
  ASSERT_EQ(dev->clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0), kOk);
  // 12 x 12 = 144: a clear with no rects covers only the viewport, not the whole 16 x 16 buffer.
  EXPECT_EQ(countPixels(0xFF00FF00), 144);
  // Depth or stencil without a depth surface is refused.
  EXPECT_EQ(dev->clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kInvalidCall);
  // 8 + 12 = 20 runs past the 16-pixel back buffer, so this viewport is refused.
  EXPECT_EQ(dev->setViewport(Viewport{8, 8, 12, 12, 0, 1}), kInvalidCall);
}

TEST_F(RasterTest, SixteenBySixteenQuadCoversExactly256Pixels) {
  makeDevice(40, 40);
  clearTo(0xFF000000);
  diffuseOnly();
  ASSERT_EQ(drawQuad(10, 10, 26, 26, 0xFFFFFFFF), kOk);
  // 26 - 10 = 16 on each axis, so 16 x 16 = 256 pixels. The right and bottom edges are excluded,
  // which is why px(26, 25) stays black.
  EXPECT_EQ(countPixels(0xFFFFFFFF), 256);
  EXPECT_EQ(px(10, 10), 0xFFFFFFFFu);
  EXPECT_EQ(px(25, 25), 0xFFFFFFFFu);
  EXPECT_EQ(px(26, 25), 0xFF000000u);
  // Half-pixel offsets give the same count (centres on edges follow the top-left rule).
  clearTo(0xFF000000);
  drawQuad(9.5f, 9.5f, 25.5f, 25.5f, 0xFFFFFFFF);
  EXPECT_EQ(countPixels(0xFFFFFFFF), 256);
}

TEST_F(RasterTest, TrianglesSharingAnEdgeCoverEachPixelOnce) {
  makeDevice(32, 32);
  clearTo(0xFF000000);
  diffuseOnly();
  // Additive blending makes a pixel drawn twice show up as a different value.
  dev->setRenderState(RenderState::AlphaBlendEnable, 1);
  dev->setRenderState(RenderState::SrcBlend, std::uint32_t(Blend::One));
  dev->setRenderState(RenderState::DestBlend, std::uint32_t(Blend::One));
  // Both triangles share the edge from (1.3, 2.7) to (12.6, 30.4). The odd coordinates put pixel
  // centres close to that edge without lining up with it.
  const float fans[][6] = {{1.3f, 2.7f, 29.1f, 5.2f, 12.6f, 30.4f}, {1.3f, 2.7f, 12.6f, 30.4f, 0.5f, 31.0f}};
  Vtx tris[6];
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 3; ++i) tris[t * 3 + i] = vtx(fans[t][i * 2], fans[t][i * 2 + 1], 0xFF404040);
  dev->setFVF(kVtxFvf);
  ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleList, 2, tris, sizeof(Vtx)), kOk);
  // With One/One blending, 0x40 drawn twice sums to 0x80. So any pixel claimed by both triangles
  // would show up as 0xFF808080.
  int once = countPixels(0xFF404040), twice = countPixels(0xFF808080);
  EXPECT_GT(once, 100);
  EXPECT_EQ(twice, 0);
}

TEST_F(RasterTest, LinesLeaveOutTheLastPixel) {
  makeDevice(16, 16);
  diffuseOnly();
  dev->setFVF(kVtxFvf);
  struct Case { float x0, y0, x1, y1; int lit; int lastX, lastY; };
  const Case cases[] = {
      {2, 3, 10, 3, 8, 10, 3},   // horizontal: 2..9
      {10, 3, 2, 3, 8, 2, 3},    // backwards: 10..3
      {4, 1, 4, 13, 12, 4, 13},  // vertical
      {1, 1, 9, 9, 8, 9, 9},     // diagonal
      {5, 5, 5, 5, 0, 5, 5},     // a point-long line draws nothing
  };
  // The back buffer is cleared for every case, and the lit pixels are compared against the count
  // in the table. For example, 2,3 -> 10,3 lights x = 2..9, eight pixels, and leaves (10,3) black.
  for (const Case& c : cases) {
    clearTo(0xFF000000);
    Vtx line[2] = {vtx(c.x0, c.y0, 0xFFFFFFFF), vtx(c.x1, c.y1, 0xFFFFFFFF)};
    ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(Vtx)), kOk);
    EXPECT_EQ(countPixels(0xFFFFFFFF), c.lit) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_EQ(px(c.lastX, c.lastY), 0xFF000000u);
    // Skipped for the zero-length line, whose first pixel is also its excluded last one.
    if (c.lit) {
      EXPECT_EQ(px(int(c.x0), int(c.y0)), 0xFFFFFFFFu);
    }
  }
}

TEST_F(RasterTest, GouraudReachesTheVertexColoursExactly) {
  makeDevice(64, 8);
  clearTo(0xFF000000);
  diffuseOnly();
  Vtx line[2] = {vtx(0, 2, 0xFF0000FF), vtx(63, 2, 0xFFFF0000)};
  dev->setFVF(kVtxFvf);
  dev->drawPrimitiveUP(PrimitiveType::LineList, 1, line, sizeof(Vtx));
  EXPECT_EQ(px(0, 2), 0xFF0000FFu);
  // Quad shaded left to right: the left column keeps the first colour, the values climb.
  Vtx q[4] = {vtx(0, 4, 0xFF000000), vtx(51, 4, 0xFFFFFFFF), vtx(0, 8, 0xFF000000), vtx(51, 8, 0xFFFFFFFF)};
  // The quad spans x = 0..51 with colour 0 at the left and 255 at the right. Pixel x gets 255 * x
  // / 51, so x = 50 gives 250 (0xFA) and x = 17 gives 85 (0x55).
  dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(Vtx));
  EXPECT_EQ(px(0, 5), 0xFF000000u);
  EXPECT_EQ(px(50, 5), 0xFFFAFAFAu);  // 50 / 51 of the way
  EXPECT_EQ(px(17, 5), 0xFF555555u);  // a third of the way: 85
  // Flat shading takes the first vertex.
  dev->setRenderState(RenderState::ShadeMode, std::uint32_t(ShadeMode::Flat));
  Vtx t[3] = {vtx(0, 0, 0xFF123456), vtx(8, 0, 0xFFFFFFFF), vtx(0, 4, 0xFF000000)};
  dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, t, sizeof(Vtx));
  EXPECT_EQ(px(1, 1), 0xFF123456u);
  EXPECT_EQ(px(4, 1), 0xFF123456u);
}

TEST_F(RasterTest, CullingAndFillModes) {
  makeDevice(16, 16);
  diffuseOnly();
  dev->setFVF(kVtxFvf);
  Vtx clockwise[3] = {vtx(0, 0), vtx(10, 0), vtx(0, 10)};
  Vtx counter[3] = {vtx(0, 0), vtx(0, 10), vtx(10, 0)};
  // Cull::Ccw drops triangles whose screen winding is counter-clockwise. That is the counter
  // array, which lists the same corners in the opposite order.
  dev->setRenderState(RenderState::CullMode, std::uint32_t(Cull::Ccw));
  clearTo(0xFF000000);
  dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, counter, sizeof(Vtx));
  EXPECT_EQ(countPixels(0xFFFFFFFF), 0);
  // No clear is needed first: the culled draw before it left the buffer black.
  dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(Vtx));
  int solid = countPixels(0xFFFFFFFF);
  // The right triangle with legs 10 covers rows of 10, 9, ..., 1 pixels.
  EXPECT_EQ(solid, 55);  // 10 + 9 + ... + 1
  dev->setRenderState(RenderState::CullMode, std::uint32_t(Cull::Cw));
  clearTo(0xFF000000);
  dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(Vtx));
  EXPECT_EQ(countPixels(0xFFFFFFFF), 0);
  dev->setRenderState(RenderState::CullMode, std::uint32_t(Cull::None));
  // Culling goes back to None so the clockwise triangle is drawn again as edges only. The count
  // has to fall between the outline's rough length and the solid 55.
  dev->setRenderState(RenderState::FillMode, std::uint32_t(FillMode::Wireframe));
  // No clear comes before this draw. The 0 count just above shows the buffer is still black.
  dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(Vtx));
  int wire = countPixels(0xFFFFFFFF);
  EXPECT_GT(wire, 20);
  EXPECT_LT(wire, solid);
  EXPECT_EQ(px(3, 3), 0xFF000000u);  // inside stays empty
  clearTo(0xFF000000);
  dev->setRenderState(RenderState::FillMode, std::uint32_t(FillMode::Point));
  dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, clockwise, sizeof(Vtx));
  // Point fill lights one pixel per vertex.
  EXPECT_EQ(countPixels(0xFFFFFFFF), 3);
}

TEST_F(RasterTest, ScissorAndOffscreenVertices) {
  makeDevice(16, 16);
  clearTo(0xFF000000);
  diffuseOnly();
  dev->setScissorRect(Rect{4, 4, 8, 6});
  dev->setRenderState(RenderState::ScissorTestEnable, 1);
  drawQuad(0, 0, 16, 16);
  // The scissor {4,4,8,6} passes 4 x 2 pixels of the full-screen quad.
  EXPECT_EQ(countPixels(0xFFFFFFFF), 8);
  dev->setRenderState(RenderState::ScissorTestEnable, 0);
  // Far outside the guard band still fills the visible part, and nothing outside.
  clearTo(0xFF000000);
  // Only rows 8..15 and columns 0..15 are on screen, giving 16 x 8 = 128. Coordinates this large
  // must be clipped rather than wrap or spill.
  drawQuad(-100000.0f, 8, 100000.0f, 100000.0f);
  EXPECT_EQ(countPixels(0xFFFFFFFF), 16 * 8);
}

// ---- Texture stages -----------------------------------------------------------------

struct StageCase {
  const char* name;
  TextureOp colorOp;
  std::uint32_t arg1, arg2;
  // Worked example for modulate: red 0x40 * 0x80 / 255 gives 0x20, green 0xC0 * 0x80 / 255 gives
  // 0x60, and blue 0x20 * 0xFF / 255 stays 0x20, so 0x206020.
  std::uint32_t expectedRgb;  // with texel 0x80 40 C0 20 (a=0x80) and diffuse 0xFF 80 80 FF
};

// The 1 x 1 texture is sampled at its single texel wherever it lands, so only the stage arithmetic
// decides the pixel.
TEST_F(RasterTest, TextureStageOperations) {
  makeDevice(4, 4);
  auto tex = makeTexture(1, 1, {0x8040C020});
  dev->setTexture(0, tex.get());
  dev->setTextureStageState(0, TextureStageState::AlphaOp, std::uint32_t(TextureOp::SelectArg1));
  dev->setTextureStageState(0, TextureStageState::AlphaArg1, kTaTexture);
  // Only the "tfactor" and "blend factor alpha" cases read this. For blend factor alpha, alpha
  // 0x40 weights the texture by a quarter: red is 0.25 * 0x40 + 0.75 * 0x80 = 0x70.
  dev->setRenderState(RenderState::TextureFactor, 0x40FF0000);
  const StageCase cases[] = {
      {"select texture", TextureOp::SelectArg1, kTaTexture, kTaDiffuse, 0x40C020},
      {"select diffuse", TextureOp::SelectArg2, kTaTexture, kTaDiffuse, 0x8080FF},
      {"modulate", TextureOp::Modulate, kTaTexture, kTaDiffuse, 0x206020},
      {"modulate 2x", TextureOp::Modulate2x, kTaTexture, kTaDiffuse, 0x40C040},
      {"modulate 4x", TextureOp::Modulate4x, kTaTexture, kTaDiffuse, 0x80FF80},
      {"add", TextureOp::Add, kTaTexture, kTaDiffuse, 0xC0FFFF},
      {"add signed", TextureOp::AddSigned, kTaTexture, kTaDiffuse, 0x40C09F},
      {"subtract", TextureOp::Subtract, kTaTexture, kTaDiffuse, 0x004000},
      {"add smooth", TextureOp::AddSmooth, kTaTexture, kTaDiffuse, 0xA0E0FF},
      {"blend texture alpha", TextureOp::BlendTextureAlpha, kTaTexture, kTaDiffuse, 0x60A08F},
      {"blend factor alpha", TextureOp::BlendFactorAlpha, kTaTexture, kTaDiffuse, 0x7090C7},
      {"complement", TextureOp::SelectArg1, kTaTexture | kTaComplement, kTaDiffuse, 0xBF3FDF},
      {"alpha replicate", TextureOp::SelectArg1, kTaTexture | kTaAlphaReplicate, kTaDiffuse, 0x808080},
      {"tfactor", TextureOp::SelectArg1, kTaTFactor, kTaDiffuse, 0xFF0000},
      {"modulate alpha add colour", TextureOp::ModulateAlphaAddColor, kTaTexture, kTaDiffuse, 0x80FFA0},
  };
  // Only ColorOp and its two arguments change between cases. The alpha setup above and the texture
  // stay fixed, and each case starts from a black clear.
  for (const StageCase& c : cases) {
    dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(c.colorOp));
    dev->setTextureStageState(0, TextureStageState::ColorArg1, c.arg1);
    dev->setTextureStageState(0, TextureStageState::ColorArg2, c.arg2);
    clearTo(0xFF000000);
    drawQuad(0, 0, 4, 4, 0xFF8080FF);
    // The default back buffer is X8R8G8B8, so only the low 24 bits are compared. The unused top
    // byte is masked off.
    EXPECT_EQ(raw32(1, 1) & 0xFFFFFF, c.expectedRgb) << c.name;
  }
}

TEST_F(RasterTest, StagesChainThroughCurrentAndTemp) {
  // An A8R8G8B8 target keeps the alpha byte, so raw32 can check the alpha of the stage chain too.
  makeDevice(4, 4, Format::A8R8G8B8);
  auto tex = makeTexture(1, 1, {0x80FF8000});
  dev->setTexture(0, tex.get());
  using T = TextureStageState;
  // Stage 0: texture x diffuse, alpha texture x diffuse; stage 1: add the factor from temp.
  dev->setTextureStageState(0, T::ColorOp, std::uint32_t(TextureOp::Modulate));
  dev->setTextureStageState(0, T::AlphaOp, std::uint32_t(TextureOp::Modulate));
  dev->setTextureStageState(0, T::AlphaArg2, kTaDiffuse);
  dev->setTextureStageState(1, T::ColorOp, std::uint32_t(TextureOp::SelectArg1));
  dev->setTextureStageState(1, T::ColorArg1, kTaTFactor);
  dev->setTextureStageState(1, T::AlphaOp, std::uint32_t(TextureOp::SelectArg1));
  dev->setTextureStageState(1, T::AlphaArg1, kTaTFactor);
  // Sending stage 1's result to temp leaves current untouched. So stage 2 still sees stage 0's
  // output as current.
  dev->setTextureStageState(1, T::ResultArg, kTaTemp);
  dev->setTextureStageState(2, T::ColorOp, std::uint32_t(TextureOp::Add));
  dev->setTextureStageState(2, T::ColorArg1, kTaCurrent);
  dev->setTextureStageState(2, T::ColorArg2, kTaTemp);
  dev->setTextureStageState(2, T::AlphaOp, std::uint32_t(TextureOp::SelectArg1));
  dev->setTextureStageState(2, T::AlphaArg1, kTaCurrent);
  dev->setRenderState(RenderState::TextureFactor, 0x00000010);
  clearTo(0);
  drawQuad(0, 0, 4, 4, 0xFF808080);
  // Stage 0 gives colour 0xFF*0x80 = 0x80, 0x80*0x80 = 0x40, 0 for blue, and alpha 0x80 * 0xFF =
  // 0x80. Stage 2 adds temp's 0x000010 to the colour, so 0x80804010.
  EXPECT_EQ(raw32(2, 2), 0x80804010u);
}

// ---- Blending -------------------------------------------------------------------------

struct BlendCase {
  const char* name;
  Blend src, dst;
  BlendOp op;
  // Worked example for src alpha: source alpha 0x80 is about 0.5, so red is 0.5 * 0xFF + 0.5 *
  // 0x20, about 0x90. Subtract is source minus destination per channel, clamped at 0: 0x80 - 0x40,
  // 0xFF - 0x20, 0x80 - 0x40, and 0 - 0x80 -> 0, so 0x40DF4000.
  std::uint32_t expected;  // source 0x80 FF 80 00 over destination 0x40 20 40 80
};

TEST_F(RasterTest, BlendFactorsAndOperations) {
  makeDevice(4, 4, Format::A8R8G8B8);
  diffuseOnly();
  dev->setRenderState(RenderState::AlphaBlendEnable, 1);
  // 0x40 in every channel weights the "blend factor" case at a quarter source and three quarters
  // destination. For alpha that is 0.25 * 0x80 + 0.75 * 0x40 = 0x50.
  dev->setRenderState(RenderState::BlendFactor, 0x40404040);
  const BlendCase cases[] = {
      {"one zero", Blend::One, Blend::Zero, BlendOp::Add, 0x80FF8000},
      {"zero one", Blend::Zero, Blend::One, BlendOp::Add, 0x40204080},
      {"src alpha", Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add, 0x60906040},
      {"one one", Blend::One, Blend::One, BlendOp::Add, 0xC0FFC080},
      {"dest colour", Blend::DestColor, Blend::Zero, BlendOp::Add, 0x20202000},
      {"inv dest alpha", Blend::InvDestAlpha, Blend::Zero, BlendOp::Add, 0x60BF6000},
      {"src colour", Blend::SrcColor, Blend::Zero, BlendOp::Add, 0x40FF4000},
      {"blend factor", Blend::BlendFactor, Blend::InvBlendFactor, BlendOp::Add, 0x50585060},
      {"src alpha sat", Blend::SrcAlphaSat, Blend::Zero, BlendOp::Add, 0x80804000},
      {"subtract", Blend::One, Blend::One, BlendOp::Subtract, 0x40DF4000},
      {"rev subtract", Blend::One, Blend::One, BlendOp::RevSubtract, 0x00000080},
      {"min", Blend::One, Blend::One, BlendOp::Min, 0x40204000},
      {"max", Blend::One, Blend::One, BlendOp::Max, 0x80FF8080},
  };
  for (const BlendCase& c : cases) {
    dev->setRenderState(RenderState::SrcBlend, std::uint32_t(c.src));
    dev->setRenderState(RenderState::DestBlend, std::uint32_t(c.dst));
    dev->setRenderState(RenderState::BlendOp, std::uint32_t(c.op));
    // The A8R8G8B8 target stores destination alpha, which the inv dest alpha case reads and every
    // expected value checks.
    clearTo(0x40204080);
    drawQuad(0, 0, 4, 4, 0x80FF8000);
    EXPECT_EQ(raw32(1, 1), c.expected) << c.name;
  }
  // Opaque source over anything with src alpha / inv src alpha is the source exactly.
  dev->setRenderState(RenderState::SrcBlend, std::uint32_t(Blend::SrcAlpha));
  dev->setRenderState(RenderState::DestBlend, std::uint32_t(Blend::InvSrcAlpha));
  dev->setRenderState(RenderState::BlendOp, std::uint32_t(BlendOp::Add));
  clearTo(0x40204080);
  drawQuad(0, 0, 4, 4, 0xFF123456);
  EXPECT_EQ(raw32(1, 1), 0xFF123456u);
  // The write mask keeps the channels it leaves out.
  dev->setRenderState(RenderState::AlphaBlendEnable, 0);
  // The state set here stays in force. Red and alpha come from the white quad, while green 0x40
  // and blue 0x80 survive from the clear.
  dev->setRenderState(RenderState::ColorWriteEnable, kColorWriteRed | kColorWriteAlpha);
  clearTo(0x40204080);
  drawQuad(0, 0, 4, 4, 0xFFFFFFFF);
  EXPECT_EQ(raw32(1, 1), 0xFFFF4080u);
}

TEST_F(RasterTest, AlphaTestCompareFunctions) {
  makeDevice(4, 4);
  diffuseOnly();
  dev->setRenderState(RenderState::AlphaTestEnable, 1);
  // The reference sits between the tested alphas 0x7F and 0x81, so each compare function is tried
  // below, at and above it.
  dev->setRenderState(RenderState::AlphaRef, 0x80);
  struct Case { Cmp f; bool below, equal, above; };
  const Case cases[] = {
      {Cmp::Never, false, false, false},  {Cmp::Less, true, false, false},
      {Cmp::Equal, false, true, false},   {Cmp::LessEqual, true, true, false},
      {Cmp::Greater, false, false, true}, {Cmp::NotEqual, true, false, true},
      {Cmp::GreaterEqual, false, true, true}, {Cmp::Always, true, true, true},
  };
  for (const Case& c : cases) {
    dev->setRenderState(RenderState::AlphaFunc, std::uint32_t(c.f));
    const std::uint32_t alphas[3] = {0x7F, 0x80, 0x81};
    const bool want[3] = {c.below, c.equal, c.above};
    for (int i = 0; i < 3; ++i) {
      clearTo(0xFF000000);
      drawQuad(0, 0, 4, 4, alphas[i] << 24 | 0xFFFFFF);
      // A passing fragment writes white over the opaque black clear, and a failing one leaves it.
      // So the white check reads as whether the test passed.
      EXPECT_EQ(px(1, 1) == 0xFFFFFFFF, want[i]) << "func " << std::uint32_t(c.f) << " alpha " << alphas[i];
    }
  }
}

TEST_F(RasterTest, DepthTestAndWrite) {
  // makeDevice builds a fresh device for each depth format, so state from the previous pass, such
  // as ZWriteEnable and ZFunc, does not carry over.
  for (Format df : {Format::D16, Format::D24S8, Format::D32}) {
    makeDevice(8, 8, Format::X8R8G8B8, true, df);
    diffuseOnly();
    ASSERT_EQ(dev->clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0), kOk);
    Vtx nearQ[4] = {vtx(0, 0, 0xFFFF0000, 0, 0, 0.25f), vtx(6, 0, 0xFFFF0000, 0, 0, 0.25f),
                    vtx(0, 6, 0xFFFF0000, 0, 0, 0.25f), vtx(6, 6, 0xFFFF0000, 0, 0, 0.25f)};
    Vtx farQ[4] = {vtx(2, 2, 0xFF00FF00, 0, 0, 0.75f), vtx(8, 2, 0xFF00FF00, 0, 0, 0.75f),
                   vtx(2, 8, 0xFF00FF00, 0, 0, 0.75f), vtx(8, 8, 0xFF00FF00, 0, 0, 0.75f)};
    dev->setFVF(kVtxFvf);
    // Near (z 0.25) covers 0..6, drawn first; far (z 0.75) covers 2..8. Pixel (3,3) lies under
    // both, and (7,7) lies under far only.
    dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, nearQ, sizeof(Vtx));
    dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, farQ, sizeof(Vtx));
    EXPECT_EQ(px(3, 3), 0xFFFF0000u) << "format " << std::uint32_t(df);  // near wins
    EXPECT_EQ(px(7, 7), 0xFF00FF00u);
    // Without depth writes the far quad does not block a later middle one.
    dev->setRenderState(RenderState::ZWriteEnable, 0);
    ASSERT_EQ(dev->clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0), kOk);
    // With writes off, the far quad passes against the cleared 1.0 but leaves the depth at 1.0.
    // That is why the Greater test below still compares against 1.0.
    dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, farQ, sizeof(Vtx));
    dev->setRenderState(RenderState::ZFunc, std::uint32_t(Cmp::Greater));
    dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, nearQ, sizeof(Vtx));
    EXPECT_EQ(px(3, 3), 0xFF00FF00u);  // 0.25 is not greater than the cleared 1.0
  }
}

TEST_F(RasterTest, StencilTestAndOperations) {
  makeDevice(8, 8, Format::X8R8G8B8, true, Format::D24S8);
  diffuseOnly();
  ASSERT_EQ(dev->clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF000000, 1.0f, 0), kOk);
  // Pass 1: write 5 into the stencil under a 4 x 4 quad, drawing nothing visible.
  dev->setRenderState(RenderState::StencilEnable, 1);
  dev->setRenderState(RenderState::StencilFunc, std::uint32_t(Cmp::Always));
  dev->setRenderState(RenderState::StencilPass, std::uint32_t(StencilOp::Replace));
  dev->setRenderState(RenderState::StencilRef, 5);
  // Colour writes are off for passes 1 and 2, so only the stencil changes.
  dev->setRenderState(RenderState::ColorWriteEnable, 0);
  drawQuad(0, 0, 4, 4);
  // Pass 2: increment where the stencil equals 5.
  dev->setRenderState(RenderState::StencilFunc, std::uint32_t(Cmp::Equal));
  dev->setRenderState(RenderState::StencilPass, std::uint32_t(StencilOp::Incr));
  // Only the 2 x 2 overlap at 2..3 holds 5 and passes. It becomes 6, while pixels still at 0 fail
  // and keep 0.
  drawQuad(2, 2, 6, 6);
  // Pass 3: draw red where the stencil is 6.
  dev->setRenderState(RenderState::StencilRef, 6);
  dev->setRenderState(RenderState::StencilPass, std::uint32_t(StencilOp::Keep));
  dev->setRenderState(RenderState::ColorWriteEnable, 0xF);
  drawQuad(0, 0, 8, 8, 0xFFFF0000);
  EXPECT_EQ(countPixels(0xFFFF0000), 4);
  EXPECT_EQ(px(2, 2), 0xFFFF0000u);
  EXPECT_EQ(px(1, 1), 0xFF000000u);
  // The write mask keeps unmasked stencil bits; a masked compare ignores others.
  dev->setRenderState(RenderState::StencilFunc, std::uint32_t(Cmp::Always));
  dev->setRenderState(RenderState::StencilPass, std::uint32_t(StencilOp::Zero));
  dev->setRenderState(RenderState::StencilWriteMask, 0x1);
  // This draw paints black with colour writes back on, so the earlier red is erased. The stencil
  // is what carries over.
  drawQuad(0, 0, 8, 8, 0xFF000000);  // 5 -> 4, 6 -> 6
  dev->setRenderState(RenderState::StencilWriteMask, 0xFF);
  dev->setRenderState(RenderState::StencilFunc, std::uint32_t(Cmp::Equal));
  // Compares ref & mask against stencil & mask. 4 & 6 = 4 matches the cells now at 4 (4 & 6 = 4)
  // but not those at 6 (6 & 6 = 6) or 0.
  dev->setRenderState(RenderState::StencilMask, 0x6);
  dev->setRenderState(RenderState::StencilRef, 4);
  drawQuad(0, 0, 8, 8, 0xFF0000FF);
  EXPECT_EQ(countPixels(0xFF0000FF), 12);  // the 4 x 4 quad less the 2 x 2 that holds 6
}

// ---- Sampling -------------------------------------------------------------------------

TEST_F(RasterTest, AddressModesAndFilters) {
  makeDevice(8, 1);
  // 2 x 1 texture: black, white.
  auto tex = makeTexture(2, 1, {0xFF000000, 0xFFFFFFFF});
  dev->setTexture(0, tex.get());
  dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::SelectArg1));
  // Only the Border case reads this colour; it fills texels outside u = 0..1 in red.
  dev->setSamplerState(0, SamplerState::BorderColor, 0xFFFF0000);
  struct Case { TextureAddress mode; std::uint32_t expect[8]; };
  // u runs from -1 to 3 across 8 pixels: texel centres at u = -0.75, -0.25, ... 2.75.
  const std::uint32_t K = 0xFF000000, W = 0xFFFFFFFF, R = 0xFFFF0000;
  const Case cases[] = {
      {TextureAddress::Wrap, {K, W, K, W, K, W, K, W}},
      {TextureAddress::Mirror, {W, K, K, W, W, K, K, W}},
      {TextureAddress::Clamp, {K, K, K, W, W, W, W, W}},
      {TextureAddress::Border, {R, R, K, W, R, R, R, R}},
      {TextureAddress::MirrorOnce, {W, K, K, W, W, W, W, W}},
  };
  for (const Case& c : cases) {
    dev->setSamplerState(0, SamplerState::AddressU, std::uint32_t(c.mode));
    // Texture coordinates -1..3 over 8 pixels put two pixels in each unit of u, so every address
    // mode is tried both inside and outside 0..1.
    drawQuad(0, 0, 8, 1, 0xFFFFFFFF, -1, 0, 3, 1);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(px(x, 0), c.expect[x]) << "mode " << std::uint32_t(c.mode) << " x " << x;
  }
  // Linear magnification of black-white over 8 pixels: exact ends, a ramp between.
  dev->setSamplerState(0, SamplerState::AddressU, std::uint32_t(TextureAddress::Clamp));
  dev->setSamplerState(0, SamplerState::MagFilter, std::uint32_t(TextureFilter::Linear));
  dev->setSamplerState(0, SamplerState::MinFilter, std::uint32_t(TextureFilter::Linear));
  // Clamp is kept so the ends cannot sample past the texture.
  drawQuad(0, 0, 8, 1, 0xFFFFFFFF, 0, 0, 1, 1);
  EXPECT_EQ(px(0, 0), K);
  EXPECT_EQ(px(7, 0), W);
  EXPECT_EQ(px(3, 0), 0xFF404040u);  // u = 3/8: a quarter of the way between the texels
  EXPECT_EQ(px(4, 0), 0xFF808080u);
}

TEST_F(RasterTest, MipLevelsFollowTheScreenSize) {
  makeDevice(8, 8);
  Texture* t = nullptr;
  // Passing 0 levels asks for a full chain. The loop below fills each level reported by
  // levelCount, and there is one entry in colours per level.
  ASSERT_EQ(dev->createTexture(32, 32, 0, 0, Format::X8R8G8B8, Pool::Managed, &t), kOk);
  auto tex = Ref<Texture>::adopt(t);
  const std::uint32_t colours[6] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (std::uint32_t l = 0; l < tex->levelCount(); ++l) {
    Surface* s = nullptr;
    tex->getSurfaceLevel(l, &s);
    // A managed-pool surface refuses colorFill, so each level is filled through lockRect and
    // writePixel.
    ASSERT_EQ(dev->colorFill(s, nullptr, colours[l]), kInvalidCall);  // managed pool: lock instead
    LockedRect lr;
    s->lockRect(lr, nullptr, 0);
    for (std::uint32_t y = 0; y < s->height(); ++y)
      for (std::uint32_t x = 0; x < s->width(); ++x)
        writePixel(Format::X8R8G8B8, static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch + x * 4, colours[l]);
    s->unlockRect();
    s->release();
  }
  dev->setTexture(0, tex.get());
  dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::SelectArg1));
  dev->setSamplerState(0, SamplerState::MipFilter, std::uint32_t(TextureFilter::Point));
  // 32 texels over 8 pixels is 4 per pixel, and log2 4 = 2. Over 4 pixels the ratio is 8, and log2
  // 8 = 3, which picks the next level.
  drawQuad(0, 0, 8, 8);  // 32 texels over 8 pixels: level 2
  EXPECT_EQ(px(3, 3), colours[2]);
  drawQuad(0, 0, 4, 4);  // over 4 pixels: level 3
  EXPECT_EQ(px(1, 1), colours[3]);
  // With no mip filter, level 0 is sampled whatever the screen size.
  dev->setSamplerState(0, SamplerState::MipFilter, std::uint32_t(TextureFilter::None));
  drawQuad(0, 0, 4, 4);
  EXPECT_EQ(px(1, 1), colours[0]);
  dev->setSamplerState(0, SamplerState::MipFilter, std::uint32_t(TextureFilter::Point));
  // MaxMipLevel 4 keeps sampling at level 4 or coarser. So the level 3 that the size picks is
  // raised to 4.
  dev->setSamplerState(0, SamplerState::MaxMipLevel, 4);
  drawQuad(0, 0, 4, 4);
  EXPECT_EQ(px(1, 1), colours[4]);
  // A bias that is no number, or no finite one, is none: the screen size alone chooses.
  dev->setSamplerState(0, SamplerState::MaxMipLevel, 0);
  for (float bias : {std::nanf(""), -std::numeric_limits<float>::infinity()}) {
    // Sampler states take a uint32, so the float bias is passed as its bit pattern.
    dev->setSamplerState(0, SamplerState::MipMapLodBias, floatBits(bias));
    drawQuad(0, 0, 8, 8);
    EXPECT_EQ(px(3, 3), colours[2]) << bias;
  }
}

TEST_F(RasterTest, CompressedAndNarrowTexturesSample) {
  makeDevice(4, 4);
  Texture* t = nullptr;
  // A 4 x 4 Dxt1 texture is a single 8-byte block, so the memcpy below fills the whole level.
  ASSERT_EQ(dev->createTexture(4, 4, 1, 0, Format::Dxt1, Pool::Managed, &t), kOk);
  auto dxt = Ref<Texture>::adopt(t);
  LockedRect lr;
  dxt->lockRect(0, lr, nullptr, 0);
  const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  std::memcpy(lr.bits, block, 8);
  dxt->unlockRect(0);
  dev->setTexture(0, dxt.get());
  dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::SelectArg1));
  drawQuad(0, 0, 4, 4);
  EXPECT_EQ(px(0, 0), 0xFFFF0000u);
  EXPECT_EQ(px(2, 3), 0xFFAA0055u);
  // A new lock refreshes what is sampled.
  dxt->lockRect(0, lr, nullptr, 0);
  static_cast<std::uint8_t*>(lr.bits)[4] = 0xE5;  // first texel: index 1 (blue)
  dxt->unlockRect(0);
  drawQuad(0, 0, 4, 4);
  EXPECT_EQ(px(0, 0), 0xFF0000FFu);
  // The expected pixel has the one luminance value in all three colour channels and full alpha.
  auto lum = makeTexture(1, 1, {0xFF808080}, Format::L8);
  dev->setTexture(0, lum.get());
  drawQuad(0, 0, 4, 4);
  EXPECT_EQ(px(1, 1), 0xFF808080u);
}

TEST_F(RasterTest, IndexedDrawsFromBuffers) {
  makeDevice(16, 16);
  clearTo(0xFF000000);
  diffuseOnly();
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(dev->createVertexBuffer(6 * sizeof(Vtx), 0, kVtxFvf, Pool::Managed, &vb), kOk);
  auto vbuf = Ref<VertexBuffer>::adopt(vb);
  void* p = nullptr;
  vbuf->lock(0, 0, &p, 0);
  auto* v = static_cast<Vtx*>(p);
  // The base vertex of 1 makes index i read v[1 + i], so v[0]'s blue never draws.
  v[0] = vtx(0, 0, 0xFF0000FF);  // unused, skipped by the base vertex
  v[1] = vtx(0, 0, 0xFF00FF00);
  v[2] = vtx(8, 0, 0xFF00FF00);
  v[3] = vtx(0, 8, 0xFF00FF00);
  v[4] = vtx(8, 8, 0xFF00FF00);
  vbuf->unlock();
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(dev->createIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed, &ib), kOk);
  auto ibuf = Ref<IndexBuffer>::adopt(ib);
  ibuf->lock(0, 0, &p, 0);
  const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, idx, sizeof idx);
  ibuf->unlock();
  dev->setFVF(kVtxFvf);
  dev->setStreamSource(0, vbuf.get(), 0, sizeof(Vtx));
  dev->setIndices(ibuf.get());
  // Indices {0,1,2,2,1,3} plus base 1 give the two triangles of the 0..8 square: 8 x 8 = 64 green
  // pixels.
  ASSERT_EQ(dev->drawIndexedPrimitive(PrimitiveType::TriangleList, 1, 0, 4, 0, 2), kOk);
  EXPECT_EQ(countPixels(0xFF00FF00), 64);
  // Reading past the buffer is refused rather than done.
  EXPECT_EQ(dev->drawIndexedPrimitive(PrimitiveType::TriangleList, 3, 0, 4, 0, 2), kInvalidCall);
  // Starting at vertex 4, one triangle needs vertices 4..6, one past the end.
  EXPECT_EQ(dev->drawPrimitive(PrimitiveType::TriangleList, 4, 1), kInvalidCall);
  // Start index 4 plus 2 triangles of 3 indices reads indices 4..9 of a 6-entry buffer.
  EXPECT_EQ(dev->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 4, 2), kInvalidCall);
  // From memory with 32-bit indices.
  clearTo(0xFF000000);
  const std::uint32_t idx32[3] = {1, 2, 3};
  // Indices 1,2,3 are read directly against the locked vertex data. They form the triangle
  // (0,0),(8,0),(0,8), whose rows hold 8 + 7 + ... + 1 = 36 pixels.
  ASSERT_EQ(dev->drawIndexedPrimitiveUP(PrimitiveType::TriangleList, 1, 3, 1, idx32, Format::Index32, vbuf->data(), sizeof(Vtx)), kOk);
  EXPECT_EQ(countPixels(0xFF00FF00), 36);
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
