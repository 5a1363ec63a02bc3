// The programmable stages against Mesa's llvmpipe running the same shaders: a transform and
// colour vertex shader, per-pixel diffuse and specular light on a texture, a two-phase
// ps_1_4 dependent read and a 3.0 loop with dynamic branches. Each picture agrees channel by
// channel within 2 on 99 % of pixels, none off by more than 8.
#include <cmath>
#include <string>

#include "support/image_compare.h"
#include "tests/platform/gpu/gpu_test_support.h"
#include "tests/platform/gpu/shader_gl_support.h"

namespace vexlor::platform::gpu::testing {
namespace {

constexpr int kSize = 96;

// Rows of a perspective view of the origin from z = -3 (one dp4 each), depth 0..1 between
// 1 and 10.
void perspective(ShaderScene& s) {
  const float a = 10.0f / 9.0f, b = -10.0f / 9.0f, k = 1.5f;
  s.vertexConstants = {{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, a, 3 * a + b}, {0, 0, 1, 3}};
}

// A smooth texture, so a texel boundary moved by a rounding does not show.
std::vector<std::uint32_t> smoothTexture(int n) {
  std::vector<std::uint32_t> t;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double u = 2 * 3.14159265 * x / n, v = 2 * 3.14159265 * y / n;
      const auto ch = [](double f) { return std::uint32_t(std::lround(127.5 + 127.5 * f)); };
      t.push_back(0xFF000000u | ch(std::sin(u)) << 16 | ch(std::cos(v)) << 8 | ch(std::sin(u + v)));
    }
  return t;
}

std::vector<ShaderVertex> screenQuad() {
  auto v = [](float x, float y, float u, float w) {
    return ShaderVertex{{x, y, 0.5f}, {0, 0, -1}, 0xFFFFFFFF, {u, w}};
  };
  return {v(-1, 1, 0, 0), v(1, 1, 1, 0), v(-1, -1, 0, 1), v(1, 1, 1, 0), v(1, -1, 1, 1), v(-1, -1, 0, 1)};
}

class ShaderReferenceTest : public GpuTest {
 protected:
  void expectAgreement(const ShaderScene& scene) {
    std::string error;
    reference::Picture gl, ours;
    if (!renderShaderSceneOnGl(scene, gl, error)) GTEST_SKIP() << "no reference renderer: " << error;
    makeDevice(std::uint32_t(scene.width), std::uint32_t(scene.height));
    ASSERT_TRUE(renderShaderSceneOnDevice(*dev, scene, ours, error)) << error;
    EXPECT_TRUE(picturesAgree(ours, gl));
    // Something was drawn: the picture is not the clear colour alone.
    int drawn = 0;
    for (std::uint32_t p : ours.pixels) drawn += (p | 0xFF000000u) != scene.clear;
    EXPECT_GT(drawn, scene.width * scene.height / 8);
  }
};

TEST_F(ShaderReferenceTest, TransformAndColourVertexShader) {
  ShaderScene s;
  s.width = s.height = kSize;
  s.vertexShader = "vs.1.1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmul oD0, v1, c4\n";
  s.pixelShader = "ps.1.1\nmov r0, v0\n";
  s.vertices = shaderSphere(1.2f, 12, 16);
  perspective(s);
  s.vertexConstants.push_back({1.0f, 0.8f, 1.0f, 1.0f});
  s.cullCcw = true;
  expectAgreement(s);
}

TEST_F(ShaderReferenceTest, PerPixelDiffuseAndSpecularOnATexture) {
  ShaderScene s;
  s.width = s.height = kSize;
  s.vertexShader =
      "vs_2_0\ndcl_position v0\ndcl_normal v1\ndcl_texcoord v3\n"
      "m4x4 oPos, v0, c0\nmov oT0, v3\nmov oT1.xyz, v1\nmov oT1.w, c4.x\nsub oT2.xyz, c5, v0\n"
      "mov oT2.w, c4.x\n";
  s.pixelShader =
      "ps_2_0\ndcl t0.xy\ndcl t1.xyz\ndcl t2.xyz\ndcl_2d s0\n"
      "texld r0, t0, s0\nnrm r1, t1\ndp3_sat r2.x, r1, c0\nnrm r3, t2\nadd r4, r3, c0\nnrm r5, r4\n"
      "dp3_sat r2.y, r1, r5\npow r2.z, r2.y, c1.x\nmul r6, r0, r2.x\nmad r6, c2, r2.z, r6\nmov r6.w, r0.w\n"
      "mov oC0, r6\n";
  s.vertices = shaderSphere(1.2f, 16, 24);
  perspective(s);
  s.vertexConstants.push_back({0, 0, 0, 0});
  s.vertexConstants.push_back({0, 0, -3, 1});  // c5: the eye
  const float l = 1.0f / std::sqrt(3.0f);
  s.pixelConstants = {{-l, l, -l, 0}, {16, 0, 0, 0}, {0.6f, 0.6f, 0.5f, 0}};
  s.texture = smoothTexture(16);
  s.textureWidth = s.textureHeight = 16;
  s.linear = true;
  s.cullCcw = true;
  expectAgreement(s);
}

// Phase one works out coordinates, phase two reads the texture with them. MojoShader has no
// GLSL for the oldest models' texture reads, so GL is given the same steps written out.
TEST_F(ShaderReferenceTest, TwoPhaseDependentRead) {
  ShaderScene s;
  s.width = s.height = kSize;
  s.vertexShader = "vs.1.1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v3\nmov oPos, v0\nmov oT0, v3\nmov oD0, v1\n";
  s.pixelShader = "ps.1.4\ntexcrd r0.xyz, t0\nmad r0.xy, r0, c0, c1\nphase\ntexld r0, r0\nmul r0, r0, v0\n";
  s.pixelGlsl =
      "#version 120\nuniform vec4 ps_uniforms_vec4[2];\nuniform sampler2D ps_s0;\n"
      "void main() {\n  vec2 c = gl_TexCoord[0].xy * ps_uniforms_vec4[0].xy + ps_uniforms_vec4[1].xy;\n"
      "  gl_FragColor = texture2D(ps_s0, c) * gl_Color;\n}\n";
  s.vertices = screenQuad();
  for (std::size_t i = 0; i < s.vertices.size(); ++i)
    s.vertices[i].color = i % 3 == 0 ? 0xFFFFFFFFu : i % 3 == 1 ? 0xFFFF8040u : 0xFF40FF80u;
  s.pixelConstants = {{0.75f, 0.5f, 0, 0}, {0.125f, 0.25f, 0, 0}};
  s.texture = smoothTexture(16);
  s.textureWidth = s.textureHeight = 16;
  s.linear = true;
  expectAgreement(s);
}

// Each pixel runs the loop until its own coordinate is passed. The coordinates lie halfway
// between the loop's steps of 1/64 (pixels are 1/96 apart, moved by 1/384), so no pixel's
// comparison is a tie that rounding could turn either way.
TEST_F(ShaderReferenceTest, ModelThreeLoopWithDynamicBranches) {
  ShaderScene s;
  s.width = s.height = kSize;
  s.vertexShader =
      "vs_3_0\ndcl_position v0\ndcl_texcoord v3\ndcl_position o0\ndcl_texcoord0 o1\nmov o0, v0\nmov o1, v3\n";
  s.pixelShader =
      "ps_3_0\ndcl_texcoord0 v0.xy\ndefi i0, 64, 0, 1, 0\ndef c0, 0, 0.015625, 1, 0\n"
      "mov r0, c0.x\nmov r1, c0.x\n"
      "loop aL, i0\n  add r1.x, r1.x, c0.y\n  break_gt r1.x, v0.x\n  add r0.y, r0.y, c0.y\n"
      "  if_gt r1.x, v0.y\n    add r0.z, r0.z, c0.y\n  endif\nendloop\n"
      "mov r0.x, v0.y\nmov r0.w, c0.z\nmov oC0, r0\n";
  s.vertices = screenQuad();
  for (ShaderVertex& v : s.vertices) {
    v.uv[0] += 1.0f / 384;
    v.uv[1] += 1.0f / 384;
  }
  expectAgreement(s);
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
