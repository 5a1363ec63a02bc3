// The shader form and its executor, through the token reader: every instruction of the
// models against worked values, flow control per lane, and the reader's refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/soft/shader/bytecode_reader.h"
#include "platform/gpu/soft/shader/executor.h"

namespace vexlor::platform::gpu::soft::shader {
namespace {

std::vector<std::uint32_t> assemble(const std::string& text) {
  std::vector<std::uint32_t> tokens;
  std::string errors;
  EXPECT_TRUE(assembleShader(text.data(), text.size(), tokens, errors)) << text << "\n" << errors;
  return tokens;
}

struct Ran {
  Registers regs;
  std::uint32_t killed = 0;
  Program program;
};

// Assembles and runs a shader over 8 lanes; input register `i` of lane l holds
// (l, l + 1, l + 2, l + 3) / 8 + i.
std::unique_ptr<Ran> run(const std::string& text, ShaderKind kind) {
  auto ran = std::make_unique<Ran>();
  std::vector<std::uint32_t> tokens = assemble(text);
  std::string error;
  EXPECT_TRUE(readShaderTokens(tokens.data(), tokens.size(), kind, ran->program, error)) << text << ": " << error;
  static float f[kMaxVertexShaderConstants][4];
  static std::int32_t i[kMaxShaderIntConstants][4];
  static std::int32_t b[kMaxShaderBoolConstants];
  auto bound = std::make_unique<Bound>();
  bindProgram(ran->program, &f[0][0], kMaxVertexShaderConstants, &i[0][0], b, *bound);
  std::memset(&ran->regs, 0, sizeof(ran->regs));
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) ran->regs.input[r].v[c][l] = float(l + c) / 8.0f + float(r);
  execute(*bound, ran->regs, ran->killed);
  return ran;
}

struct Case {
  const char* name;
  const char* body;     // after the version line; c0 = (1, -2, 0.5, 4), c1 = (3, 0.25, -1, 2)
  float expect[4];      // oT0 / oC0 of lane 0
};

constexpr const char* kVertexHead =
    "vs_2_0\ndcl_position v0\ndef c0, 1, -2, 0.5, 4\ndef c1, 3, 0.25, -1, 2\n"
    "def c2, 1, 0, 0, 0\ndef c3, 0, 1, 0, 0\ndef c4, 0, 0, 1, 0\ndef c5, 0, 0, 0, 1\n"
    "def c6, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668\n"
    "def c7, -0.020833334, -0.12500000, 1.0, 0.50000000\ndef c8, 0, 3, 4, 0\n";

TEST(ShaderInstructions, VertexArithmeticAgainstWorkedValues) {
  const Case cases[] = {
      {"mov", "mov oT0, c0", {1, -2, 0.5f, 4}},
      {"swizzle and negate", "mov oT0, -c0.wzyx", {-4, -0.5f, 2, -1}},
      {"add", "add oT0, c0, c1", {4, -1.75f, -0.5f, 6}},
      {"sub", "sub oT0, c0, c1", {-2, -2.25f, 1.5f, 2}},
      {"mul", "mul oT0, c0, c1", {3, -0.5f, -0.5f, 8}},
      {"mad", "mad oT0, c0, c1, c0", {4, -2.5f, 0, 12}},
      {"dp3", "dp3 oT0, c0, c1", {2, 2, 2, 2}},
      {"dp4", "dp4 oT0, c0, c1", {10, 10, 10, 10}},
      {"min", "min oT0, c0, c1", {1, -2, -1, 2}},
      {"max", "max oT0, c0, c1", {3, 0.25f, 0.5f, 4}},
      {"slt", "slt oT0, c0, c1", {1, 1, 0, 0}},
      {"sge", "sge oT0, c0, c1", {0, 0, 1, 1}},
      {"rcp", "rcp oT0, c0.w", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rsq", "rsq oT0, c0.w", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"exp", "exp oT0, c1.w", {4, 4, 4, 4}},
      {"log", "log oT0, c0.w", {2, 2, 2, 2}},
      {"pow", "pow oT0, c0.w, c0.z", {2, 2, 2, 2}},
      {"lit", "mov r0, c1.xxyw\nlit oT0, r0", {1, 3, 3.0f * 3.0f, 1}},  // x = 3, y = 3, w = 2
      {"dst", "dst oT0, c0, c1", {1, -0.5f, 0.5f, 2}},
      {"lrp", "lrp oT0, c2.x, c0, c1", {1, -2, 0.5f, 4}},
      {"frc", "frc oT0, -c0.z", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"m4x4 identity", "m4x4 oT0, c0, c2", {1, -2, 0.5f, 4}},
      {"m3x3", "m3x3 oT0.xyz, c1, c2\nmov oT0.w, c0.w", {3, 0.25f, -1, 4}},
      {"crs", "crs r0.xyz, c2, c3\nmov r0.w, c0.x\nmov oT0, r0", {0, 0, 1, 1}},
      {"abs", "abs oT0, c0", {1, 2, 0.5f, 4}},
      {"nrm", "nrm r0, c8\nmov oT0, r0", {0, 0.6f, 0.8f, 0}},
      {"sgn", "mov r1, c2\nmov r2, c2\nsgn r0, c0, r1, r2\nmov oT0, r0", {1, -1, 1, 1}},
      {"sincos", "sincos r0.xy, c3.x, c6, c7\nmov r0.zw, c2.y\nmov oT0, r0", {std::cos(0.0f), 0, 0, 0}},
      {"relative constant", "mova a0.x, c3.y\nmov oT0, c[a0.x + 1]", {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string(kVertexHead) + c.body + "\nmov oPos, v0\n";
    auto ran = run(text, ShaderKind::Vertex);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(ran->regs.output[kOutTex0].v[k][0], c.expect[k], 1e-5f) << k;
  }
}

TEST(ShaderInstructions, VertexOutputsLandInTheirSlotsWhateverRegisterNamesThem) {
  auto ran = run("vs_3_0\ndcl_position v0\ndcl_texcoord2 o3\ndcl_position o0\ndcl_color1 o1\n"
                 "dcl_fog o5.x\ndcl_psize o7.x\n"
                 "def c0, 1, 2, 3, 4\nmov o0, v0\nmov o3, c0\nmov o1, c0.wzyx\nmov o5.x, c0.z\nmov o7.x, c0.y\n",
                 ShaderKind::Vertex);
  EXPECT_EQ(ran->regs.output[kOutFog].v[0][2], 3.0f);
  EXPECT_EQ(ran->regs.output[kOutPointSize].v[0][6], 2.0f);
  EXPECT_EQ(ran->regs.output[kOutTex0 + 2].v[1][3], 2.0f);
  EXPECT_EQ(ran->regs.output[kOutColor1].v[0][5], 4.0f);
  EXPECT_EQ(ran->regs.output[kOutPosition].v[0][5], 5.0f / 8.0f);
}

constexpr const char* kPixelDefs = "def c0, 1, -2, 0.5, 4\ndef c1, 0.75, 0.25, -1, 0.1\n";

TEST(ShaderInstructions, PixelArithmeticAgainstWorkedValues) {
  const Case cases[] = {
      {"ps_2_0 cmp", "ps_2_0\n%scmp r0, c1, c0, c1\nmov oC0, r0", {1, -2, -1, 4}},
      {"ps_2_0 dp2add", "ps_2_0\n%sdp2add r0, c0, c1, c0.z\nmov oC0, r0", {0.75f, 0.75f, 0.75f, 0.75f}},
      {"ps_1_4 cnd", "ps_1_4\n%scnd r0, c1, c0, c1", {1, 0.25f, -1, 0.1f}},
      {"ps_1_4 bias and bx2", "ps_1_4\n%sadd r0, c1_bias, c1_bx2", {0.75f, -0.75f, -4.5f, -1.2f}},
      // 1.1 results stay within -1..1 after the shift, 1.4 within -8..8.
      {"ps_1_1 complement and x2 shift", "ps_1_1\n%smov_x2 r0, 1-c1", {0.5f, 1, 1, 1}},
      {"ps_1_1 range after a subtraction", "ps_1_1\n%ssub r0, c1, c0", {-0.25f, 1, -1, -1}},
      {"ps_1_4 range", "ps_1_4\n%smul_x4 r0, c0, -c0", {-4, -8, -1, -8}},
      {"ps_1_1 d2 shift and saturate", "ps_1_1\n%smov_d2 r1, c0\nmov_sat r0, r1", {0.5f, 0, 0.25f, 1}},
      // Lanes 0-3 are one row and 4-7 the next; the harness's inputs grow by 1/8 a lane.
      {"ps_3_0 dsx", "ps_3_0\ndcl vPos.xy\n%sdsx r0, vPos.xyxy\nmov oC0, r0", {0.125f, 0.125f, 0.125f, 0.125f}},
      {"ps_3_0 dsy", "ps_3_0\ndcl vPos.xy\n%sdsy r0, vPos.xyxy\nmov oC0, r0", {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[512];
    std::snprintf(text, sizeof(text), c.body, kPixelDefs);
    auto ran = run(std::string(text) + "\n", ShaderKind::Pixel);
    const Vec& out = ran->program.colorOutputFromTemp0 ? ran->regs.temp[0] : ran->regs.output[0];
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out.v[k][0], c.expect[k], 1e-5f) << k;
  }
}

// Lanes take different ways through a 3.0 loop: each adds 1 until its own limit from the
// input passes, then breaks; an if inside the loop counts only odd lanes' passes twice.
TEST(ShaderFlowControl, DynamicBranchesRunEachLaneItsOwnWay) {
  auto ran = run("ps_3_0\ndcl_texcoord0 v0\ndefi i0, 20, 0, 1, 0\ndef c0, 0, 1, 8, 0.5\ndef c1, -16, 0, 0, 0\n"
                 "mad r1, v0.x, c0.z, c1.x\n"  // texture set 0 of lane l is l / 8 + 2: r1 = l
                 "mov r0, c0.x\n"
                 "loop aL, i0\n"
                 "  break_ge r0.x, r1.x\n"
                 "  add r0.x, r0.x, c0.y\n"
                 "  mul r2.x, r1.x, c0.w\n"      // odd lanes: r1 / 2 has a fraction
                 "  frc r2.x, r2.x\n"
                 "  if_ne r2.x, c0.x\n"
                 "    add r0.y, r0.y, c0.y\n"
                 "  endif\n"
                 "endloop\n"
                 "mov oC0, r0\n",
                 ShaderKind::Pixel);
  for (int l = 0; l < kLanes; ++l) {
    EXPECT_EQ(ran->regs.output[0].v[0][l], float(l)) << l;
    EXPECT_EQ(ran->regs.output[0].v[1][l], l % 2 ? float(l) : 0.0f) << l;
  }
}

TEST(ShaderFlowControl, SubroutinesRepAndPredicates) {
  auto ran = run("vs_2_x\ndcl_position v0\ndefi i0, 3, 0, 0, 0\ndefb b0, true\ndef c0, 0, 1, 2, 0.5\n"
                 "mov oPos, v0\nmov r0, c0.x\n"
                 "rep i0\n  call l0\nendrep\n"
                 "callnz l1, b0\n"
                 "setp_gt p0, v0.x, c0.w\n"     // lanes 5-7: x = l / 8 > 0.5
                 "if p0.x\n  add r0.z, r0.z, c0.y\nendif\n"
                 "mov oT0, r0\nret\n"
                 "label l0\nadd r0.x, r0.x, c0.y\nret\n"
                 "label l1\nadd r0.y, r0.y, c0.z\nret\n",
                 ShaderKind::Vertex);
  for (int l = 0; l < kLanes; ++l) {
    EXPECT_EQ(ran->regs.output[kOutTex0].v[0][l], 3.0f);
    EXPECT_EQ(ran->regs.output[kOutTex0].v[1][l], 2.0f);
    EXPECT_EQ(ran->regs.output[kOutTex0].v[2][l], l > 4 ? 1.0f : 0.0f) << l;
  }
}

// Found by the fuzz target: a loop counter's start and step far past their ranges summed
// past the largest integer. They are held to 0..255 and -128..127.
TEST(ShaderFlowControl, LoopCounterStaysInItsRangeWhateverTheConstants) {
  auto ran = run("vs_2_0\ndcl_position v0\ndefi i0, 3, 2000000000, 2000000000, 0\ndef c255, 1, 2, 3, 4\n"
                 "mov r0, v0.x\nmov r0, c0.x\nloop aL, i0\n  add r0, r0, c[aL]\nendloop\n"
                 "mov oPos, v0\nmov oT0, r0\n",
                 ShaderKind::Vertex);
  // aL: 255, then 382 and 509, past the last register (which reads 0).
  EXPECT_EQ(ran->regs.output[kOutTex0].v[0][0], 1.0f);
  EXPECT_EQ(ran->regs.output[kOutTex0].v[3][0], 4.0f);
}

TEST(ShaderFlowControl, TexkillMarksTheLanesBelowZero) {
  auto ran = run("ps_2_0\ndcl t0\ndef c0, -0.3, 0, 0, 0\nadd r0, t0, c0.x\ntexkill r0\nmov oC0, r0\n",
                 ShaderKind::Pixel);
  // t0 of lane l starts at l / 8 + 2 (input register 2 is texture set 0).
  EXPECT_EQ(ran->killed, 0u);
  auto kill = run("ps_2_0\ndcl t0\ndef c0, -2.3, 0, 0, 0\nadd r0, t0, c0.x\ntexkill r0\nmov oC0, r0\n",
                  ShaderKind::Pixel);
  EXPECT_EQ(kill->killed, 0x7u);  // lanes 0-2: x = l / 8 - 0.3 < 0
}

// Shader text comes from program files: an #include in it opens nothing, even a file that
// would complete the shader.
TEST(ShaderAssembly, IncludesAreRefused) {
  const std::string part = ::testing::TempDir() + "/shader_include_" + std::to_string(::getpid()) + ".vsh";
  std::FILE* f = std::fopen(part.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("mov oPos, v0\n", f);
  std::fclose(f);
  const std::string text = "vs_2_0\ndcl_position v0\n#include \"" + part + "\"\n";
  std::vector<std::uint32_t> tokens;
  std::string errors;
  EXPECT_FALSE(assembleShader(text.data(), text.size(), tokens, errors));
  EXPECT_FALSE(errors.empty());
  std::remove(part.c_str());
}

// Token streams the device cannot run whole are refused, never run in part.
TEST(ShaderReader, RefusesWhatItCannotRun) {
  const std::vector<std::uint32_t> good = assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
  std::string error;
  Program p;
  ASSERT_TRUE(readShaderTokens(good.data(), good.size(), ShaderKind::Vertex, p, error)) << error;
  struct Bad {
    const char* why;
    std::vector<std::uint32_t> tokens;
  };
  std::vector<std::uint32_t> noEnd(good.begin(), good.end() - 1);
  std::vector<std::uint32_t> truncated(good.begin(), good.begin() + 3);
  std::vector<std::uint32_t> unknownOp = good;
  unknownOp.insert(unknownOp.end() - 1, 0x00000077u);  // opcode 119, no parameters
  std::vector<std::uint32_t> bigTemp = assemble("vs_2_0\ndcl_position v0\nmov r0, v0\nmov oPos, r0\n");
  for (std::size_t i = 1; i + 1 < bigTemp.size(); ++i)
    if (bigTemp[i] == 0x02000001u) {  // the first mov: its destination past the temps
      bigTemp[i + 1] |= 0x7FF;
      break;
    }
  std::vector<std::uint32_t> comment = {0xFFFE0200u, 0x7FFFFFFEu, 0x0000FFFFu};
  const Bad bad[] = {
      {"no end token", noEnd},
      {"cut short", truncated},
      {"unknown instruction", unknownOp},
      {"register past its bank", bigTemp},
      {"comment longer than the stream", comment},
      {"no position", assemble("vs_2_0\ndcl_position v0\nmov oT0, v0\n")},
      {"unbalanced if", assemble("vs_2_0\ndcl_position v0\ndefb b0, true\nmov oPos, v0\nif b0\nmov oT0, v0\n")},
      {"pixel tokens for a vertex shader", assemble("ps_2_0\nmov oC0, c0\n")},
      {"a version we do not run", {0xFFFE0400u, 0x0000FFFFu}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.why);
    EXPECT_FALSE(readShaderTokens(b.tokens.data(), b.tokens.size(), ShaderKind::Vertex, p, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace vexlor::platform::gpu::soft::shader
