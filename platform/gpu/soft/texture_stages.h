// The texture stage combiner: every colour and alpha operation on exact 8-bit channels.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/device_state.h"

namespace vexlor::platform::gpu::soft {

struct StageSetup {
  TextureOp colorOp = TextureOp::Disable, alphaOp = TextureOp::Disable;
  std::uint32_t colorArg[3] = {};  // arg0, arg1, arg2
  std::uint32_t alphaArg[3] = {};
  bool toTemp = false;
  int texCoordIndex = 0;  // the slot of the primitive's coordinates the stage reads
  int projectBy = -1;     // a projected texture: the component the others are divided by
  std::uint32_t constant = 0;
};

// Reads the stages up to the first disabled colour operation; returns how many run.
int prepareStages(const DeviceState& state, StageSetup* out);

// Does the stage read its texture (so sampling is needed)?
bool stageReadsTexture(const StageSetup& s);

// Runs the stages. texels[i] is stage i's sampled colour (opaque white without a texture).
std::uint32_t combineStages(const StageSetup* stages, int count, std::uint32_t diffuse,
                            std::uint32_t specular, std::uint32_t tfactor,
                            const std::uint32_t* texels);

}  // namespace vexlor::platform::gpu::soft
