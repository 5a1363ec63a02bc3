// The one shader form the device runs: a list of 4-wide vector operations on numbered
// register banks, with structured flow control. Both kinds of shader and every shader
// model come down to it, so the executor knows nothing of tokens, versions or semantics.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"

namespace vexlor::platform::gpu::soft::shader {

// Register banks. Inputs and outputs are numbered by what they carry (the slots below),
// whatever register the shader named them by.
enum class Bank : std::uint8_t {
  Temp, Input, Output, Const, ConstInt, ConstBool, Address, Loop, Predicate,
  TexReg,   // the t registers of the oldest pixel shaders, which tex instructions overwrite
  Sampler, Immediate,
};

// Vertex inputs are the declaration's (usage, usage index) pairs; slot = the shader's v
// register. Vertex outputs:
constexpr int kOutPosition = 0, kOutColor0 = 1, kOutColor1 = 2, kOutTex0 = 3, kOutFog = 11, kOutPointSize = 12;
constexpr int kVertexOutputs = 14;  // 13: a sink for outputs nothing after the shader reads
// Pixel inputs:
constexpr int kInColor0 = 0, kInColor1 = 1, kInTex0 = 2, kInPosition = 10, kInFace = 11;
constexpr int kPixelInputs = 12;
// Pixel outputs: colours 0-3, then depth.
constexpr int kOutDepth = 4;
constexpr int kPixelOutputs = 5;

constexpr int kMaxTemps = 32;
constexpr int kMaxVertexInputs = 16;

enum class Op : std::uint8_t {
  Nop, Mov, Add, Sub, Mad, Mul, Rcp, Rsq, Dp3, Dp4, Min, Max, Slt, Sge, Exp, Log, Lit, Dst, Lrp,
  Frc, Pow, Crs, Sgn, Abs, Nrm, SinCos, Mova, Expp, Logp, Cnd, Cmp, Dp2Add, Dsx, Dsy, Setp, Bem,
  // Texture reads: Tex (sampler, coordinates, with Project / Bias / Lod / Grad flags), Kill
  // (lanes with any of the first three components below 0 are discarded; four in the oldest
  // models).
  Tex, Kill,
  // Flow control. Jump targets are instruction indices.
  If, IfCmp, IfPred, Else, EndIf, Rep, EndRep, Loop, EndLoop, Break, BreakCmp, BreakPred, Call,
  CallNz, CallPred, Ret, Label, End,
};

// Comparison of IfCmp, BreakCmp, Setp.
enum class Cmp : std::uint8_t { None, Gt, Eq, Ge, Lt, Ne, Le };

enum class SrcMod : std::uint8_t {
  None, Neg, Bias, BiasNeg, Sign, SignNeg, Comp, X2, X2Neg, Dz, Dw, Abs, AbsNeg, Not,
};

struct Source {
  Bank bank = Bank::Temp;
  std::uint16_t index = 0;
  std::uint8_t swizzle[4] = {0, 1, 2, 3};
  SrcMod mod = SrcMod::None;
  // Relative addressing: index + the (rounded) component of a0 or aL, per lane.
  bool relative = false;
  Bank relBank = Bank::Address;
  std::uint8_t relComponent = 0;
};

struct Dest {
  Bank bank = Bank::Temp;
  std::uint16_t index = 0;
  std::uint8_t mask = 0xF;
  bool saturate = false;
  std::int8_t shift = 0;  // result x 2^shift (the oldest pixel models' _x2, _d2, ...)
  // The 1.x pixel models keep arithmetic results in a fixed range (-1..1, -8..8 for 1.4):
  // results are clamped to +-clampRange after the shift. 0: no clamp.
  float clampRange = 0.0f;
};

// Tex flags.
constexpr std::uint8_t kTexProject = 1, kTexBias = 2, kTexLod = 4, kTexGrad = 8;

struct Instr {
  Op op = Op::Nop;
  Cmp cmp = Cmp::None;
  std::uint8_t flags = 0;      // Tex flags
  std::uint8_t sourceCount = 0;
  std::uint8_t rows = 0;       // matrix products: rows written (Dp4/Dp3 over src1 + i)
  bool predicated = false;     // only lanes whose predicate component is set write
  bool predicateNot = false;
  std::uint8_t predicateComponent[4] = {0, 1, 2, 3};
  Dest dest;
  Source src[4];
  std::int32_t target = -1;    // jumps: instruction index; Tex: sampler; Call: label's index
};

// A constant the shader defines itself; it overrides the device's register while the shader
// runs.
struct FloatDef { std::uint16_t index; std::array<float, 4> value; };
struct IntDef { std::uint16_t index; std::array<std::int32_t, 4> value; };
struct BoolDef { std::uint16_t index; bool value; };

enum class TextureKind : std::uint8_t { None, Flat, Cube };

struct Program {
  ShaderKind kind = ShaderKind::Vertex;
  int major = 1, minor = 1;
  std::vector<Instr> code;  // ends with End; subroutines (Label ... Ret) after it
  int instructionCount = 0;
  std::vector<FloatDef> floatDefs;
  std::vector<IntDef> intDefs;
  std::vector<BoolDef> boolDefs;
  std::vector<std::array<float, 4>> immediates;  // Bank::Immediate: values the reader needs
  // Vertex inputs: v register -> (usage, usage index); present when declared.
  struct VertexInput { bool present = false; DeclUsage usage = DeclUsage::Position; std::uint8_t index = 0; };
  std::array<VertexInput, kMaxVertexInputs> vertexInputs{};
  std::uint32_t inputMask = 0;   // slots read (pixel inputs; vertex: v registers)
  std::uint32_t outputMask = 0;  // slots written
  std::array<TextureKind, 16> samplers{};  // what each sampler is read as
  int temps = 0;                 // temp registers used (highest + 1)
  bool usesDerivatives = false;  // pixel: reads across the 2 x 2 quad
  bool colorOutputFromTemp0 = false;  // ps_1_x: r0 is the colour
  bool writesDepth = false;
  bool usesKill = false;
};

}  // namespace vexlor::platform::gpu::soft::shader
