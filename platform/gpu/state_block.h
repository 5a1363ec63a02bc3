// State blocks: a saved selection of device state that can be applied later, made by
// capturing a kind of state (Device::createStateBlock) or by recording the setters called
// between Device::beginStateBlock and Device::endStateBlock. The kinds:
// - all: every state, binding, transform, light, the material, clip planes, viewport and
//   scissor;
// - vertex: the render states of vertex processing (lighting, fog, points, clipping,
//   culling, ...), each stage's TexCoordIndex and TextureTransformFlags, the vertex
//   declaration, and the lights with their enables;
// - pixel: the render states of the pixel pipeline, the other texture stage states and
//   every sampler state.
#pragma once

#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

class StateBlock : public RefCounted {
 public:
  // Copies the device's current values of the states this block holds.
  virtual Result capture() = 0;
  // Sets the held states on the device.
  virtual Result apply() = 0;

 protected:
  StateBlock() = default;
};

}  // namespace vexlor::platform::gpu
