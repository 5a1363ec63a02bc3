// The SPIR-V front end: high-level shaders compiled and read into the device's shader form,
// run against worked values, drawn beside the same shaders in assembly, and refused where
// the device cannot run them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/soft/shader/executor.h"
#include "platform/gpu/soft/shader/spirv_reader.h"
#include "tests/platform/gpu/gpu_test_support.h"

namespace vexlor::platform::gpu::soft::shader {
namespace {

// Compiles HLSL with entry point main under the given profile into SPIR-V words. A failed compile
// is recorded as a test failure that shows the text and the compiler's errors, and whatever words
// were written are still returned, so the caller's later checks fail rather than stop the run.
std::vector<std::uint32_t> compile(const std::string& text, const char* profile) {
  std::vector<std::uint32_t> words;
  std::string errors;
  EXPECT_TRUE(compileHlsl(text, "main", profile, words, errors)) << text << "\n" << errors;
  return words;
}

// The inputs the cases read: lane l of `a` (POSITION) is (l, l+1, l+2, l+3) / 8 + 0.5 and of
// `b` (NORMAL) the same + 1.
float inputA(int lane, int c) { return float(lane + c) / 8.0f + 0.5f; }
// The NORMAL input is one more than the POSITION input, component by component. For lane 5,
// component 2, a = 7/8 + 0.5 = 1.375 and b = 2.375. Every b is at least 1.5 (lane 0, component 0),
// so sqrt, rsqrt, log2 and the divisor in -a / b always get positive values.
float inputB(int lane, int c) { return inputA(lane, c) + 1.0f; }

// Pairs an HLSL expression with a reference function that gives the value the shader should write
// for one component.
struct Case {
  const char* expr;  // a float4 of float4 a and float4 b
  // Gets the lane's four a and four b components and a component index from 0 to 3, and returns
  // the expected value of that component.
  std::function<float(const float* a, const float* b, int c)> expect;
};

TEST(SpirvShader, ExpressionsAgainstWorkedValues) {
  // The checked lanes bring both limits and both branches into play. clamp at lane 0 turns b =
  // (1.5, 1.625, 1.75, 1.875) into (1.6, 1.625, 1.75, 1.875), while at lane 5 every component is
  // clamped to 1.9. a.x < 0.7 picks a at lane 0 (0.5) and b at lane 5 (1.125).
  const Case cases[] = {
      {"a + b", [](const float* a, const float* b, int c) { return a[c] + b[c]; }},
      {"a * b - b", [](const float* a, const float* b, int c) { return a[c] * b[c] - b[c]; }},
      {"-a / b", [](const float* a, const float* b, int c) { return -a[c] / b[c]; }},
      {"dot(a, b).xxxx", [](const float* a, const float* b, int) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }},
      {"dot(a.xyz, b.zyx).xxxx", [](const float* a, const float* b, int) { return a[0] * b[2] + a[1] * b[1] + a[2] * b[0]; }},
      {"dot(a.xy, b.wz).xxxx", [](const float* a, const float* b, int) { return a[0] * b[3] + a[1] * b[2]; }},
      {"float4(normalize(b.xyz), 1)", [](const float*, const float* b, int c) {
         // Only xyz is normalized, so b.w has no part in the length, and w is forced to 1.
         return c == 3 ? 1.0f : b[c] / std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]); }},
      {"normalize(b)", [](const float*, const float* b, int c) {
         return b[c] / std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]); }},
      {"length(b).xxxx", [](const float*, const float* b, int) {
         return std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]); }},
      {"sqrt(b)", [](const float*, const float* b, int c) { return std::sqrt(b[c]); }},
      {"rsqrt(b)", [](const float*, const float* b, int c) { return 1.0f / std::sqrt(b[c]); }},
      {"pow(b, a)", [](const float* a, const float* b, int c) { return std::pow(b[c], a[c]); }},
      {"exp2(a) + log2(b)", [](const float* a, const float* b, int c) { return std::exp2(a[c]) + std::log2(b[c]); }},
      {"frac(b * 3)", [](const float*, const float* b, int c) { return b[c] * 3 - std::floor(b[c] * 3); }},
      {"floor(b * 3)", [](const float*, const float* b, int c) { return std::floor(b[c] * 3); }},
      {"clamp(b, 1.6, 1.9)", [](const float*, const float* b, int c) { return std::fmin(std::fmax(b[c], 1.6f), 1.9f); }},
      {"lerp(a, b, a.x)", [](const float* a, const float* b, int c) { return a[c] + (b[c] - a[c]) * a[0]; }},
      {"step(a.yyyy, a)", [](const float* a, const float*, int c) { return a[c] >= a[1] ? 1.0f : 0.0f; }},
      {"a.x < 0.7 ? a : b", [](const float* a, const float* b, int c) { return a[0] < 0.7f ? a[c] : b[c]; }},
      {"a >= a.zzzz ? a : -b", [](const float* a, const float* b, int c) { return a[c] >= a[2] ? a[c] : -b[c]; }},
      {"float4(cross(a.xyz, b.zxy), a.w)", [](const float* a, const float* b, int c) {
         // y is b.zxy, and the next line is the usual cross product of a.xyz with y, with a.w
         // passed through as the fourth component.
         const float y[3] = {b[2], b[0], b[1]};
         return c == 0 ? a[1] * y[2] - a[2] * y[1] : c == 1 ? a[2] * y[0] - a[0] * y[2] : c == 2 ? a[0] * y[1] - a[1] * y[0] : a[3]; }},
      {"float4(sin(b.x), cos(b.y), sin(a.z), cos(a.w))", [](const float* a, const float* b, int c) {
         return c == 0 ? std::sin(b[0]) : c == 1 ? std::cos(b[1]) : c == 2 ? std::sin(a[2]) : std::cos(a[3]); }},
      {"max(abs(-a), b.wzyx) + min(a, b.x)", [](const float* a, const float* b, int c) {
         // abs(-a) is just a because every a is at least 0.5, and component c of b.wzyx is b[3 -
         // c].
         return std::fmax(a[c], b[3 - c]) + std::fmin(a[c], b[0]); }},
      {"float4(a.wz, b.yx)", [](const float* a, const float* b, int c) { return c < 2 ? a[3 - c] : b[3 - c]; }},
  };
  // Each case writes its expression to TEXCOORD0 and returns a as the position, so the position
  // check also confirms that the lane inputs arrived.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expr);
    const std::string text = std::string("float4 main(float4 a : POSITION, float4 b : NORMAL, out float4 t : TEXCOORD0) : POSITION {\n"
                                         "  t = ") + k.expr + ";\n  return a;\n}\n";
    const std::vector<std::uint32_t> words = compile(text, "vs_3_0");
    auto program = std::make_unique<Program>();
    ShaderInterface iface;
    std::string error;
    // readSpirv fills both the program and the interface. A refusal stops only this case and
    // prints the reader's message.
    ASSERT_TRUE(readSpirv(words.data(), words.size(), ShaderKind::Vertex, *program, iface, error)) << error;
    // The static banks start as zero and are shared by every case. No case reads a uniform, so
    // their contents never change a result.
    static float f[kMaxVertexShaderConstants][4];
    static std::int32_t i[kMaxShaderIntConstants][4];
    static std::int32_t b[kMaxShaderBoolConstants];
    auto bound = std::make_unique<Bound>();
    bindProgram(*program, &f[0][0], kMaxVertexShaderConstants, &i[0][0], b, *bound);
    auto regs = std::make_unique<Registers>();
    // Zeroing means any register the shader does not write reads 0 rather than stale memory.
    std::memset(regs.get(), 0, sizeof(Registers));
    // Inputs are matched by declared usage, not by slot number: a POSITION slot gets a and any
    // other present slot gets b. The test therefore holds whichever slots the reader assigns.
    for (int slot = 0; slot < kMaxVertexInputs; ++slot) {
      if (!program->vertexInputs[std::size_t(slot)].present) continue;
      const bool isA = program->vertexInputs[std::size_t(slot)].usage == DeclUsage::Position;
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < kLanes; ++l) regs->input[slot].v[c][l] = isA ? inputA(l, c) : inputB(l, c);
    }
    // killed receives a lane mask from execute. It is not checked here because these are vertex
    // shaders.
    std::uint32_t killed = 0;
    execute(*bound, *regs, killed);
    // Lanes 0 and 5 are compared. Their a.x values, 0.5 and 1.125, fall on opposite sides of both
    // the 0.7 comparison and the clamp limits.
    for (int l : {0, 5}) {
      float a[4], bb[4];
      for (int c = 0; c < 4; ++c) a[c] = inputA(l, c), bb[c] = inputB(l, c);
      for (int c = 0; c < 4; ++c) {
        const float want = k.expect(a, bb, c);
        // The tolerance is 1e-4 for results of magnitude up to 1 and scales with larger results.
        // For example, a wanted value of 10 allows an error of 1e-3.
        EXPECT_NEAR(regs->output[kOutTex0].v[c][l], want, 1e-4f * std::fmax(1.0f, std::fabs(want))) << "lane " << l << " component " << c;
      }
      // The position must equal a.x exactly, because the shader returns a unchanged.
      EXPECT_EQ(regs->output[kOutPosition].v[0][l], a[0]);
    }
  }
}

// Uniforms are packed in the order they are declared, each starting at component 0. The 4x4 matrix
// World takes registers 0-3, and a float or a float3 then takes a whole register, so Fade is at 4
// and Light at 5. The array Bones takes three registers from 6.
TEST(SpirvShader, UniformsAndSamplersAreNamedWithTheirRegistersAndStages) {
  const std::vector<std::uint32_t> words = compile(
      "float4x4 World;\nfloat Fade;\nfloat3 Light;\nfloat4 Bones[3];\nsampler2D Detail : register(s3);\nsampler2D Base;\n"
      "float4 main(float2 uv : TEXCOORD0) : COLOR0 {\n"
      "  float4 p = mul(float4(uv, 0, 1), World);\n"
      "  return tex2D(Base, uv) * tex2D(Detail, uv) * Fade + p + Light.xyzz + Bones[2];\n}\n",
      "ps_2_0");
  Program program;
  ShaderInterface iface;
  std::string error;
  ASSERT_TRUE(readSpirv(words.data(), words.size(), ShaderKind::Pixel, program, iface, error)) << error;
  const struct { const char* name; int reg, registers; } want[] = {
      {"World", 0, 4}, {"Fade", 4, 1}, {"Light", 5, 1}, {"Bones", 6, 3}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.name);
    // constant returns null for a name the shader does not declare, as the check on "Nothing"
    // below requires.
    const ShaderInterface::Constant* c = iface.constant(w.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->reg, w.reg);
    EXPECT_EQ(c->registers, w.registers);
    EXPECT_EQ(c->component, 0);
  }
  EXPECT_EQ(iface.constant("Nothing"), nullptr);
  // An explicit register(s3) is kept, and the unplaced sampler Base gets stage 0.
  EXPECT_EQ(iface.samplerStage("Detail"), 3);
  EXPECT_EQ(iface.samplerStage("Base"), 0);
  // samplers is indexed by stage and records the texture kind each stage is read as; tex2D reads
  // give Flat.
  EXPECT_EQ(program.samplers[3], TextureKind::Flat);
  EXPECT_EQ(program.samplers[0], TextureKind::Flat);
}

// Each case compiles, so the refusal must come from readSpirv, and it must come with a message.
TEST(SpirvShader, WhatTheDeviceCannotRunIsRefused) {
  const struct { const char* why; const char* text; const char* profile; ShaderKind kind; } cases[] = {
      {"a loop of a uniform count", "int N;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
       "  for (int i = 0; i < N; i++) p.x += p.y;\n  return p;\n}\n", "vs_3_0", ShaderKind::Vertex},
      {"a constant indexed by an input", "float4 K[8];\nfloat4 main(float4 p : POSITION, float i : BLENDINDICES) : POSITION {\n"
       "  return K[int(i)] + p;\n}\n", "vs_3_0", ShaderKind::Vertex},
      {"a texture read in a vertex shader", "sampler2D S;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
       "  return tex2Dlod(S, p);\n}\n", "vs_3_0", ShaderKind::Vertex},
      {"a pixel shader made as a vertex shader", "float4 main(float4 c : COLOR0) : COLOR0 { return c * 2; }\n",
       "ps_2_0", ShaderKind::Vertex},
      {"an output semantic the device has not", "float4 main(float4 p : POSITION, out float4 q : BINORMAL0) : POSITION {\n"
       "  q = p; return p;\n}\n", "vs_3_0", ShaderKind::Vertex},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<std::uint32_t> words = compile(c.text, c.profile);
    // Requiring words here separates a reader refusal from a compile failure.
    ASSERT_FALSE(words.empty());
    Program program;
    ShaderInterface iface;
    std::string error;
    EXPECT_FALSE(readSpirv(words.data(), words.size(), c.kind, program, iface, error));
    EXPECT_FALSE(error.empty());
  }
  // Damaged words: every shortened copy of a good shader, and a changed magic number.
  std::vector<std::uint32_t> good = compile("float4 main(float4 c : COLOR0) : COLOR0 { return c * 2; }\n", "ps_2_0");
  Program program;
  ShaderInterface iface;
  std::string error;
  ASSERT_TRUE(readSpirv(good.data(), good.size(), ShaderKind::Pixel, program, iface, error)) << error;
  // Every shortened length from 0 words to one short of the whole is refused.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(readSpirv(good.data(), n, ShaderKind::Pixel, program, iface, error)) << n;
  // Flipping the lowest bit of the first word, the magic number, must also be refused.
  good[0] ^= 1;
  EXPECT_FALSE(readSpirv(good.data(), good.size(), ShaderKind::Pixel, program, iface, error));
  std::string errors;
  std::vector<std::uint32_t> words;
  EXPECT_FALSE(compileHlsl("float4 main() : COLOR0 { return undefined; }", "main", "ps_2_0", words, errors));
  EXPECT_FALSE(errors.empty());
  // An unsupported profile makes compileHlsl return false; only the return value is checked here.
  EXPECT_FALSE(compileHlsl("float4 main() : COLOR0 { return 1; }", "main", "gs_4_0", words, errors));
}

}  // namespace
}  // namespace vexlor::platform::gpu::soft::shader

namespace vexlor::platform::gpu::testing {
namespace {

using soft::shader::ShaderInterface;

// Builds shaders either through the SPIR-V path or through assembly and the device's create calls,
// so both can draw through one device.
class SpirvDrawTest : public GpuTest {
 protected:
  // The profile's first letter picks the kind: 'v' for vertex, anything else for pixel. If
  // creation fails, s stays null and the returned Ref is empty, which the caller's ASSERT_TRUE
  // catches.
  Ref<Shader> spirv(const char* text, const char* profile, ShaderInterface& iface) {
    std::vector<std::uint32_t> words;
    std::string errors;
    EXPECT_TRUE(soft::shader::compileHlsl(text, "main", profile, words, errors)) << errors;
    Shader* s = nullptr;
    std::string why;
    EXPECT_EQ(soft::shader::createSpirvShader(words.data(), words.size(),
                                              profile[0] == 'v' ? ShaderKind::Vertex : ShaderKind::Pixel, &s, &iface, &why),
              kOk) << why;
    return Ref<Shader>::adopt(s);
  }
  Ref<Shader> assembled(const std::string& text, ShaderKind kind) {
    std::vector<std::uint32_t> tokens;
    std::string errors;
    EXPECT_TRUE(assembleShader(text.data(), text.size(), tokens, errors)) << errors;
    Shader* s = nullptr;
    EXPECT_EQ(kind == ShaderKind::Vertex ? dev->createVertexShader(tokens.data(), tokens.size(), &s)
                                         : dev->createPixelShader(tokens.data(), tokens.size(), &s), kOk);
    return Ref<Shader>::adopt(s);
  }
  // Reads the back buffer row by row, so pixel (x, y) lands at index y * width + x.
  std::vector<std::uint32_t> frame() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t y = 0; y < back->height(); ++y)
      for (std::uint32_t x = 0; x < back->width(); ++x) out.push_back(px(int(x), int(y)));
    return out;
  }
};

// The field layout matches the declaration below: position at byte 0, colour at byte 12, uv at
// byte 16, for a 24-byte stride.
struct PosColorUv {
  float x, y, z;
  std::uint32_t color;
  float u, v;
};

// The same transform, colour and texture work written both ways draws the same pixels.
TEST_F(SpirvDrawTest, CompiledShadersDrawAsTheirAssembly) {
  makeDevice(64, 64);
  const VertexElement decl[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                {0, 12, DeclType::Color, 0, DeclUsage::Color, 0},
                                {0, 16, DeclType::Float2, 0, DeclUsage::TexCoord, 0}, kDeclEnd};
  VertexDeclaration* d = nullptr;
  ASSERT_EQ(dev->createVertexDeclaration(decl, &d), kOk);
  Ref<VertexDeclaration> declaration = Ref<VertexDeclaration>::adopt(d);
  Ref<Texture> tex = makeTexture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  // Stage 2 matches both register(s2) in the compiled pixel shader and dcl_2d s2 in the assembly.
  dev->setTexture(2, tex.get());
  // Linear filtering is set on stage 0 as well as stage 2, so both stages filter the same way.
  for (int s : {0, 2}) {
    dev->setSamplerState(std::uint32_t(s), SamplerState::MagFilter, std::uint32_t(TextureFilter::Linear));
    dev->setSamplerState(std::uint32_t(s), SamplerState::MinFilter, std::uint32_t(TextureFilter::Linear));
  }
  ShaderInterface vi, pi;
  Ref<Shader> vsHigh = spirv(
      "float4x4 WorldViewProj;\nfloat4 Tint;\n"
      "struct VOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };\n"
      "VOut main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0) {\n"
      "  VOut o;\n  o.pos = mul(pos, WorldViewProj);\n  o.col = col * Tint;\n  o.uv = uv;\n  return o;\n}\n",
      "vs_2_0", vi);
  Ref<Shader> psHigh = spirv(
      "sampler2D Base : register(s2);\nfloat4 Scale;\n"
      "float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {\n"
      "  return tex2D(Base, uv) * col * Scale;\n}\n",
      "ps_2_0", pi);
  ASSERT_TRUE(vsHigh && psHigh);
  // The assembly reads the matrix rows from c0-c3 and the tint from c4, and the pixel shader reads
  // scale from c0.
  Ref<Shader> vsAsm = assembled("vs_2_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n"
                                "m4x4 oPos, v0, c0\nmul oD0, v1, c4\nmov oT0.xy, v2\n", ShaderKind::Vertex);
  Ref<Shader> psAsm = assembled("ps_2_0\ndcl v0\ndcl t0.xy\ndcl_2d s2\ntexld r0, t0, s2\nmul r0, r0, v0\n"
                                "mul r0, r0, c0\nmov oC0, r0\n", ShaderKind::Pixel);
  // A rotation, a scale and a shift, as the assembly's four dp4 rows read them.
  const float m[4][4] = {{0.6f, -0.5f, 0, 0.1f}, {0.5f, 0.7f, 0, -0.05f}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const float tint[4] = {1, 0.75f, 0.5f, 1}, scale[4] = {0.9f, 1, 0.8f, 1};
  // The names must resolve before the draw below reads their registers.
  ASSERT_NE(vi.constant("WorldViewProj"), nullptr);
  ASSERT_NE(vi.constant("Tint"), nullptr);
  ASSERT_NE(pi.constant("Scale"), nullptr);
  EXPECT_EQ(pi.samplerStage("Base"), 2);
  // Two triangles that share two corners and cover most of the 64x64 target.
  const PosColorUv tri[6] = {{-0.9f, 0.9f, 0.5f, 0xFFFFFFFF, 0, 0}, {0.9f, 0.8f, 0.5f, 0xFF80FF40, 1, 0},
                             {-0.8f, -0.9f, 0.5f, 0xFF4080FF, 0, 1}, {0.9f, 0.8f, 0.5f, 0xFF80FF40, 1, 0},
                             {0.8f, -0.9f, 0.5f, 0xFFFFFFFF, 1, 1}, {-0.8f, -0.9f, 0.5f, 0xFF4080FF, 0, 1}};
  // Takes the constant registers as parameters. The assembly path uses the fixed registers 0, 4
  // and 0, and the compiled path uses whatever its interface assigned. Each call clears to opaque
  // black before drawing.
  auto draw = [&](Shader* vs, Shader* ps, int wvp, int tintReg, int scaleReg) {
    clearTo(0xFF000000);
    // Four registers starting at wvp receive the four rows of m.
    dev->setVertexShaderConstantF(std::uint32_t(wvp), &m[0][0], 4);
    dev->setVertexShaderConstantF(std::uint32_t(tintReg), tint, 1);
    dev->setPixelShaderConstantF(std::uint32_t(scaleReg), scale, 1);
    dev->setVertexDeclaration(declaration.get());
    dev->setVertexShader(vs);
    dev->setPixelShader(ps);
    EXPECT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleList, 2, tri, sizeof(PosColorUv)), kOk);
    return frame();
  };
  // The assembly draw is the reference that the compiled draw must match.
  const std::vector<std::uint32_t> want = draw(vsAsm.get(), psAsm.get(), 0, 4, 0);
  const std::vector<std::uint32_t> got =
      draw(vsHigh.get(), psHigh.get(), vi.constant("WorldViewProj")->reg, vi.constant("Tint")->reg, pi.constant("Scale")->reg);
  int lit = 0, differ = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    lit += want[i] != 0xFF000000u;
    differ += want[i] != got[i];
  }
  // More than 1000 of the 4096 pixels must be drawn, so the zero-difference check cannot pass on
  // an empty frame.
  EXPECT_GT(lit, 1000);
  // Every pixel must match exactly; no tolerance is allowed.
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
