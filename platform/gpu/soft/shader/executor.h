// The shader executor: runs a program of the device's shader form over 8 vertices or 8
// pixels at once. Registers are kept component by component with the 8 lanes side by side,
// so every operation is a loop of 8 the compiler turns into vector instructions; lanes that
// flow control switches off keep their registers. For pixels the lanes are two 2 x 2 quads
// (lanes 0, 1, 4, 5 and 2, 3, 6, 7: lanes 0-3 one row, 4-7 the row below), from which
// derivatives and texture levels are taken. Same program, constants and inputs: same bits.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/shader/shader_ir.h"
#include "platform/gpu/soft/texture_sampler.h"

namespace vexlor::platform::gpu::soft::shader {

constexpr int kLanes = 8;

struct alignas(32) Vec {
  float v[4][kLanes];  // [component][lane]
};

struct Registers {
  Vec temp[kMaxTemps];
  Vec input[16];
  Vec output[kVertexOutputs];
  Vec texReg[8];
  Vec address;
  Vec predicate;  // 0 or 1
};

// A program ready to run with the constants of one draw: the device's registers with the
// program's own definitions over them.
struct Bound {
  const Program* program = nullptr;
  float constF[kMaxVertexShaderConstants][4];
  std::int32_t constI[kMaxShaderIntConstants][4];
  bool constB[kMaxShaderBoolConstants];
  int constFCount = 0;
  const SamplerView* samplers[16] = {};  // null: nothing bound (reads give 0, 0, 0, 1)
};

void bindProgram(const Program& program, const float* constF, int constFCount, const std::int32_t* constI,
                 const std::int32_t* constB, Bound& out);

// Runs every lane from the program's start. `killed` gets a bit per lane that a texkill
// discarded (pixels).
void execute(const Bound& b, Registers& r, std::uint32_t& killed);

}  // namespace vexlor::platform::gpu::soft::shader
