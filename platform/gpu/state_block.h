// State blocks: a saved selection of device state that can be applied later, made by
// capturing a kind of state (Device::createStateBlock: all, pixel, vertex) or by recording
// the setters called between Device::beginStateBlock and Device::endStateBlock.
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
