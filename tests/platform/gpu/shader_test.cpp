// Draws through the programmable stages: a vertex shader's transform and colours, a pixel
// shader's texture reads, and the constant registers.
#include <string>

#include "tests/platform/gpu/gpu_test_support.h"

namespace vexlor::platform::gpu::testing {
namespace {

class ShaderDrawTest : public GpuTest {
 protected:
  Ref<Shader> make(const std::string& text, ShaderKind kind) {
    std::vector<std::uint32_t> tokens;
    std::string errors;
    EXPECT_TRUE(assembleShader(text.data(), text.size(), tokens, errors)) << errors;
    Shader* s = nullptr;
    const Result r = kind == ShaderKind::Vertex ? dev->createVertexShader(tokens.data(), tokens.size(), &s)
                                                : dev->createPixelShader(tokens.data(), tokens.size(), &s);
    EXPECT_EQ(r, kOk) << text;
    return Ref<Shader>::adopt(s);
  }
};

struct PosColor {
  float x, y, z;
  std::uint32_t color;
};

TEST_F(ShaderDrawTest, VertexShaderTransformsAndColoursThroughItsConstants) {
  makeDevice(64, 64);
  clearTo(0xFF000000);
  const VertexElement decl[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                {0, 12, DeclType::Color, 0, DeclUsage::Color, 0}, kDeclEnd};
  VertexDeclaration* d = nullptr;
  ASSERT_EQ(dev->createVertexDeclaration(decl, &d), kOk);
  Ref<VertexDeclaration> declaration = Ref<VertexDeclaration>::adopt(d);
  Ref<Shader> vs = make("vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmul oD0, v1, c4\n", ShaderKind::Vertex);
  ASSERT_TRUE(vs);
  // Rows of the transform as the shader reads them (one dp4 per register): x halved, y as
  // is, w 1; and a colour scale keeping only red and alpha.
  const float m[5][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}};
  ASSERT_EQ(dev->setVertexShaderConstantF(0, &m[0][0], 5), kOk);
  dev->setVertexDeclaration(declaration.get());
  dev->setVertexShader(vs.get());
  const PosColor tri[3] = {{-1, 1, 0.5f, 0xFFFFFF00}, {1, 1, 0.5f, 0xFFFFFF00}, {-1, -1, 0.5f, 0xFFFFFF00}};
  ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(PosColor)), kOk);
  // With x halved the triangle spans columns 16 to 48 along the top.
  EXPECT_EQ(px(20, 4), 0xFFFF0000u);
  EXPECT_EQ(px(44, 2), 0xFFFF0000u);
  EXPECT_EQ(px(4, 4), 0xFF000000u);
  EXPECT_EQ(px(56, 4), 0xFF000000u);
  EXPECT_EQ(px(40, 40), 0xFF000000u);
  // Back to the fixed-function stage: the same vertices untransformed.
  dev->setVertexShader(nullptr);
  diffuseOnly();
  dev->setRenderState(RenderState::Lighting, 0);
  ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(PosColor)), kOk);
  EXPECT_EQ(px(4, 4), 0xFFFFFF00u);
}

TEST_F(ShaderDrawTest, PixelShaderReadsItsSamplerAndScalesByAConstant) {
  makeDevice(32, 32);
  clearTo(0xFF000000);
  Ref<Texture> tex = makeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  dev->setTexture(0, tex.get());
  dev->setSamplerState(0, SamplerState::MagFilter, std::uint32_t(TextureFilter::Point));
  dev->setSamplerState(0, SamplerState::MinFilter, std::uint32_t(TextureFilter::Point));
  Ref<Shader> ps = make("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n",
                        ShaderKind::Pixel);
  ASSERT_TRUE(ps);
  const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  dev->setPixelShaderConstantF(0, half, 1);
  dev->setPixelShader(ps.get());
  ASSERT_EQ(drawQuad(0, 0, 32, 32), kOk);
  EXPECT_EQ(px(4, 4), 0xFF800000u);
  EXPECT_EQ(px(20, 4), 0xFF008000u);
  EXPECT_EQ(px(4, 20), 0xFF000080u);
  EXPECT_EQ(px(20, 20), 0xFF808080u);
  // Same state, same bytes.
  const std::uint32_t before = raw32(17, 13);
  ASSERT_EQ(drawQuad(0, 0, 32, 32), kOk);
  EXPECT_EQ(raw32(17, 13), before);
}

// VEXLOR_DEBUG=gpu: each second's line names the shaders the draws took.
// With a vertex shader the user clip planes are in the shader's clip space: x >= 0 keeps
// the right half, and a second plane y <= 0.5 w (clip y up) cuts the top quarter off it.
TEST_F(ShaderDrawTest, UserClipPlanesCutShadedVerticesInClipSpace) {
  makeDevice(64, 64);
  clearTo(0xFF000000);
  const VertexElement decl[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}, kDeclEnd};
  VertexDeclaration* d = nullptr;
  ASSERT_EQ(dev->createVertexDeclaration(decl, &d), kOk);
  Ref<VertexDeclaration> declaration = Ref<VertexDeclaration>::adopt(d);
  Ref<Shader> vs = make("vs_1_1\ndcl_position v0\ndef c0, 1, 0, 0, 1\nmov oPos, v0\nmov oD0, c0\n", ShaderKind::Vertex);
  ASSERT_TRUE(vs);
  const float right[4] = {1, 0, 0, 0}, low[4] = {0, -1, 0, 0.5f};
  ASSERT_EQ(dev->setClipPlane(0, right), kOk);
  ASSERT_EQ(dev->setClipPlane(3, low), kOk);
  dev->setRenderState(RenderState::ClipPlaneEnable, clipPlaneBit(0) | clipPlaneBit(3));
  dev->setVertexDeclaration(declaration.get());
  dev->setVertexShader(vs.get());
  const float quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
  ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(quad[0])), kOk);
  EXPECT_EQ(px(10, 40), 0xFF000000u);  // left of x = 0
  EXPECT_EQ(px(50, 4), 0xFF000000u);   // above y = 0.5
  EXPECT_EQ(px(50, 40), 0xFFFF0000u);
  EXPECT_EQ(px(34, 20), 0xFFFF0000u);
  EXPECT_EQ(countPixels(0xFFFF0000u), 32 * 48);
  // Planes off: the whole quad.
  dev->setRenderState(RenderState::ClipPlaneEnable, 0);
  ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(quad[0])), kOk);
  EXPECT_EQ(countPixels(0xFFFF0000u), 64 * 64);
}

TEST_F(ShaderDrawTest, DebugGpuReportsTheDrawsOfEachShader) {
  ::setenv("VEXLOR_DEBUG", "gpu", 1);
  makeDevice(16, 16);
  ::unsetenv("VEXLOR_DEBUG");
  Ref<Shader> ps = make("ps_2_0\ndef c0, 1, 0, 0, 1\nmov r0, c0\nmov oC0, r0\n", ShaderKind::Pixel);
  ::testing::internal::CaptureStderr();
  dev->setPixelShader(ps.get());
  drawQuad(0, 0, 4, 4);
  drawQuad(0, 0, 4, 4);
  dev->setPixelShader(nullptr);
  diffuseOnly();
  drawQuad(0, 0, 4, 4);
  ps.reset();
  back.reset();
  dev.reset();  // the report of the part of a second left
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("3 draws"), std::string::npos) << out;
  EXPECT_NE(out.find(", pixel shader of 2 instructions 2"), std::string::npos) << out;
}

TEST_F(ShaderDrawTest, ConstantRegistersReadBackAndRefuseRangesPastTheEnd) {
  makeDevice(8, 8);
  float four[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(dev->setVertexShaderConstantF(kMaxVertexShaderConstants - 1, four, 2), kInvalidCall);
  EXPECT_EQ(dev->setVertexShaderConstantF(0xFFFFFFFFu, four, 2), kInvalidCall);
  EXPECT_EQ(dev->setPixelShaderConstantF(kMaxPixelShaderConstants, four, 1), kInvalidCall);
  float back4[8] = {};
  ASSERT_EQ(dev->getVertexShaderConstantF(kMaxVertexShaderConstants - 1, back4, 1), kOk);
  EXPECT_EQ(back4[0], 0.0f);  // the refused write left it alone
  ASSERT_EQ(dev->setVertexShaderConstantF(7, four, 2), kOk);
  ASSERT_EQ(dev->getVertexShaderConstantF(7, back4, 2), kOk);
  EXPECT_EQ(back4[7], 8.0f);
  const std::int32_t ints[4] = {3, 0, 1, 0};
  std::int32_t backI[4] = {};
  ASSERT_EQ(dev->setPixelShaderConstantI(15, ints, 1), kOk);
  ASSERT_EQ(dev->getPixelShaderConstantI(15, backI, 1), kOk);
  EXPECT_EQ(backI[0], 3);
  EXPECT_EQ(dev->setVertexShaderConstantB(16, ints, 1), kInvalidCall);
}

TEST_F(ShaderDrawTest, ShadersAreRefusedForTheOtherStage) {
  makeDevice(8, 8);
  Ref<Shader> ps = make("ps_2_0\nmov oC0, c0\n", ShaderKind::Pixel);
  ASSERT_TRUE(ps);
  EXPECT_EQ(dev->setVertexShader(ps.get()), kInvalidCall);
  std::vector<std::uint32_t> tokens = ps->tokens();
  Shader* s = nullptr;
  EXPECT_EQ(dev->createVertexShader(tokens.data(), tokens.size(), &s), kInvalidCall);
  EXPECT_EQ(s, nullptr);
  // A stream cut before its end token.
  EXPECT_EQ(dev->createPixelShader(tokens.data(), tokens.size() - 1, &s), kInvalidCall);
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
