// State blocks: a saved selection of device state that can be applied later, made by
// capturing a kind of state (all, pixel, vertex) or by recording Set* calls.
#pragma once

#include <array>
#include <bitset>

#include "platform/gpu/device.h"
#include "platform/gpu/device_state.h"

namespace vexlor::platform::gpu {

class StateBlock final : public RefCounted {
 public:
  // Copies the device's current values of the states this block holds.
  Result capture();
  // Sets the held states on the device.
  Result apply();

 private:
  friend class Device;
  explicit StateBlock(Device* device) : device_(device) {}
  void selectAll();
  void selectPixel();
  void selectVertex();
  void copy(const DeviceState& from, DeviceState& to) const;

  Ref<Device> device_;
  DeviceState values_;
  std::bitset<kRenderStateCount> renderStates_;
  std::array<std::bitset<kSamplerStateCount>, kMaxSamplers> samplerStates_;
  std::array<std::bitset<kTextureStageStateCount>, kMaxTextureStages> stageStates_;
  std::bitset<kMaxSamplers> textures_;
  std::bitset<kMaxStreams> streams_;
  bool indices_ = false, declaration_ = false, viewport_ = false, scissor_ = false;
  std::bitset<3 + kMaxTextureStages> transforms_;  // world, view, projection, texture 0-7
};

}  // namespace vexlor::platform::gpu
