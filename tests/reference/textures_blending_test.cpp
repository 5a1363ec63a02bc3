// Texture stages, addressing and filtering, blending and the alpha test through the
// reference renderer against worked values.
#include "reference/reference_test_support.h"

namespace vexlor::reference::testing {
namespace {

using TextureTest = RendererTest;
VEXLOR_ON_BOTH_RENDERERS(TextureTest);
using GlTextureTest = GlReferenceTest;  // what only GL refuses
using BlendingTest = RendererTest;
VEXLOR_ON_BOTH_RENDERERS(BlendingTest);

// A 32 x 32 picture covered by one square whose texture coordinates run from (0, 0) at the
// top-left corner to (u, v) at the bottom-right, vertex colour `diffuse`.
Scene texturedSquare(Texture texture, float u = 1, float v = 1, std::uint32_t diffuse = 0xFFFFFFFF) {
  auto corner = [&](float x, float y, float s, float t) {
    Vertex c = at(x, y, 0.5f, diffuse);
    c.tex[0][0] = s;
    c.tex[0][1] = t;
    c.tex[1][0] = s;
    c.tex[1][1] = t;
    return c;
  };
  // Corners half a pixel outside the centres, so pixel (x, y) samples at ((x + 0.5) / 32) u.
  const float lo = -0.5f, hi = 31.5f;
  Scene s = sceneWith(32, 32, 0xFF000000, {.diffuse = true, .texCoordSets = 2},
                      {corner(lo, lo, 0, 0), corner(hi, lo, u, 0), corner(lo, hi, 0, v), corner(hi, lo, u, 0),
                       corner(hi, hi, u, v), corner(lo, hi, 0, v)});
  s.textures.push_back(std::move(texture));
  Draw d = screenDraw(s);
  d.stages[0].texture = 0;
  d.stages[0].colorOp = TextureOp::SelectArg1;
  d.stages[0].colorArg1 = arg::kTexture;
  d.stages[0].alphaOp = TextureOp::SelectArg1;
  d.stages[0].alphaArg1 = arg::kTexture;
  s.draws.push_back(d);
  return s;
}

TEST_P(TextureTest, TexelsLieTopRowFirstInDeviceByteOrder) {
  const Picture p = render(texturedSquare({2, 2, {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF}}}));
  ASSERT_EQ(p.pixels.size(), 32u * 32u);
  EXPECT_EQ(p.at(5, 5), 0xFFFF0000u);
  EXPECT_EQ(p.at(26, 5), 0xFF00FF00u);
  EXPECT_EQ(p.at(5, 26), 0xFF0000FFu);
  EXPECT_EQ(p.at(26, 26), 0x80FFFFFFu);  // alpha written as selected
}

TEST_P(TextureTest, AddressingModes) {
  // A 4 x 1 texture of red levels 0, 64, 128, 192 across u from 0 to 2: pixel x samples
  // texel coordinate (x + 0.5) / 4, so x = 2 is texel 0 and each 4 pixels one texel on.
  const Texture ramp{4, 1, {{0xFF000000, 0xFF400000, 0xFF800000, 0xFFC00000}}};
  struct Case {
    Address mode;
    int redAt[4];  // at x = 18, 22, 26, 30 (texel coordinates 4.6 .. 7.6)
  } cases[] = {
      {Address::Wrap, {0, 64, 128, 192}},
      {Address::Mirror, {192, 128, 64, 0}},
      {Address::Clamp, {192, 192, 192, 192}},
      {Address::Border, {0x11, 0x11, 0x11, 0x11}},
  };
  for (const Case& c : cases) {
    Scene s = texturedSquare(ramp, 2, 1);
    s.draws[0].stages[0].sampler.addressU = c.mode;
    s.draws[0].stages[0].sampler.borderColor = 0xFF110000;
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 32u * 32u);
    // Inside the texture every mode samples the same.
    EXPECT_EQ(red(p.at(10, 16)), 128) << "mode " << int(c.mode);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(red(p.at(18 + 4 * i, 16)), c.redAt[i]) << "mode " << int(c.mode) << ", x " << 18 + 4 * i;
  }
}

TEST_P(TextureTest, LinearFilterWeighsNeighbouringTexels) {
  // Texels 0 and 255 side by side across 32 pixels: pixel x samples texel coordinate
  // (x + 0.5) / 16, whose distance past texel 0's centre (0.5) weighs texel 1.
  Scene s = texturedSquare({2, 1, {{0xFF000000, 0xFFFF0000}}});
  s.draws[0].stages[0].sampler.minFilter = Filter::Linear;
  s.draws[0].stages[0].sampler.magFilter = Filter::Linear;
  s.draws[0].stages[0].sampler.addressU = Address::Clamp;
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 32u * 32u);
  EXPECT_EQ(red(p.at(3, 16)), 0);
  EXPECT_NEAR(red(p.at(11, 16)), 56, 2);   // 0.21875 x 255 = 55.8
  EXPECT_NEAR(red(p.at(15, 16)), 120, 2);  // 0.46875 x 255 = 119.5
  EXPECT_NEAR(red(p.at(16, 16)), 135, 2);  // 0.53125 x 255 = 135.5
  EXPECT_EQ(red(p.at(28, 16)), 255);
}

TEST_P(TextureTest, StageOperations) {
  // Texture (200, 100, 40, a 128), diffuse (128, 64, 255, a 255), texture factor (10, 20,
  // 30, a 64); a second texture (16, 32, 48) read through the second coordinate set.
  const std::uint32_t texel = 0x80C86428, diffuse = 0xFF8040FF, factor = 0x400A141E;
  struct Case {
    const char* name;
    TextureOp op;
    std::uint32_t a1, a2;
    TextureOp secondOp;
    std::uint32_t b1, b2;
    int r, g, b;
  } cases[] = {
      {"select texture", TextureOp::SelectArg1, arg::kTexture, arg::kDiffuse, TextureOp::Disable, 0, 0, 200, 100, 40},
      {"select diffuse", TextureOp::SelectArg2, arg::kTexture, arg::kDiffuse, TextureOp::Disable, 0, 0, 128, 64, 255},
      // 200 x 128 / 255 = 100.4, 100 x 64 / 255 = 25.1, 40 x 255 / 255
      {"modulate", TextureOp::Modulate, arg::kTexture, arg::kDiffuse, TextureOp::Disable, 0, 0, 100, 25, 40},
      {"modulate 2x", TextureOp::Modulate2x, arg::kTexture, arg::kDiffuse, TextureOp::Disable, 0, 0, 201, 50, 80},
      {"add, saturating", TextureOp::Add, arg::kTexture, arg::kDiffuse, TextureOp::Disable, 0, 0, 255, 164, 255},
      {"subtract", TextureOp::Subtract, arg::kTexture, arg::kDiffuse, TextureOp::Disable, 0, 0, 72, 36, 0},
      // 255 - 200, 255 - 100, 255 - 40
      {"complement", TextureOp::SelectArg1, arg::kTexture | arg::kComplement, arg::kDiffuse, TextureOp::Disable, 0, 0,
       55, 155, 215},
      {"alpha replicated", TextureOp::SelectArg1, arg::kTexture | arg::kAlphaReplicate, arg::kDiffuse,
       TextureOp::Disable, 0, 0, 128, 128, 128},
      {"texture factor", TextureOp::SelectArg1, arg::kTFactor, arg::kDiffuse, TextureOp::Disable, 0, 0, 10, 20, 30},
      // texture x a + diffuse x (1 - a), a = 128 / 255
      {"blend by texture alpha", TextureOp::BlendTextureAlpha, arg::kTexture, arg::kDiffuse, TextureOp::Disable, 0, 0,
       164, 82, 147},
      // stage 1 adds its texture to stage 0's modulated result
      {"second stage adds", TextureOp::Modulate, arg::kTexture, arg::kDiffuse, TextureOp::Add, arg::kTexture,
       arg::kCurrent, 116, 57, 88},
      // stage 1 selects the diffuse colour: current does not leak through
      {"second stage selects diffuse", TextureOp::Modulate, arg::kTexture, arg::kDiffuse, TextureOp::SelectArg1,
       arg::kDiffuse, arg::kCurrent, 128, 64, 255},
  };
  for (const Case& c : cases) {
    Scene s = texturedSquare({1, 1, {{texel}}}, 1, 1, diffuse);
    s.textures.push_back({1, 1, {{0xFF102030}}});
    Draw& d = s.draws[0];
    d.textureFactor = factor;
    d.stages[0].colorOp = c.op;
    d.stages[0].colorArg1 = c.a1;
    d.stages[0].colorArg2 = c.a2;
    d.stages[1].texture = 1;
    d.stages[1].texCoordIndex = 1;
    d.stages[1].colorOp = c.secondOp;
    d.stages[1].colorArg1 = c.b1;
    d.stages[1].colorArg2 = c.b2;
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 32u * 32u) << c.name;
    EXPECT_NEAR(red(p.at(16, 16)), c.r, 1) << c.name;
    EXPECT_NEAR(green(p.at(16, 16)), c.g, 1) << c.name;
    EXPECT_NEAR(blue(p.at(16, 16)), c.b, 1) << c.name;
  }
}

TEST_F(GlTextureTest, WhatGlCannotCombineIsRefused) {
  Scene s = texturedSquare({1, 1, {{0xFFFFFFFF}}});
  s.draws[0].stages[0].colorArg1 = arg::kSpecular;
  Picture p;
  std::string error;
  EXPECT_FALSE(gl_->render(s, p, error));
  EXPECT_NE(error.find("specular"), std::string::npos) << error;
}

TEST_P(BlendingTest, SourceAlphaBlendAndAlphaTest) {
  // A square of (255, 0, 0) at alpha 64 over a (0, 0, 255) background.
  struct Case {
    const char* name;
    BlendState blend;
    AlphaTest test;
    int r, b;
  } cases[] = {
      // 255 x 64/255 = 64; 255 x 191/255 = 191
      {"source alpha over", {true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha}, {}, 64, 191},
      {"additive", {true, BlendFactor::One, BlendFactor::One}, {}, 255, 255},
      {"blend off", {}, {}, 255, 0},
      {"alpha test passes", {}, {true, Compare::Greater, 32}, 255, 0},
      {"alpha test fails", {}, {true, Compare::Greater, 96}, 0, 255},
  };
  for (const Case& c : cases) {
    Scene s = sceneWith(16, 16, 0xFF0000FF, {.diffuse = true},
                        {at(-1, -1, 0.5f, 0x40FF0000), at(17, -1, 0.5f, 0x40FF0000), at(-1, 17, 0.5f, 0x40FF0000)});
    Draw d = screenDraw(s);
    d.blend = c.blend;
    d.alphaTest = c.test;
    s.draws.push_back(d);
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 256u) << c.name;
    EXPECT_NEAR(red(p.at(4, 4)), c.r, 1) << c.name;
    EXPECT_NEAR(blue(p.at(4, 4)), c.b, 1) << c.name;
  }
}

}  // namespace
}  // namespace vexlor::reference::testing
