// The software device's state blocks: the values of the states a block holds, and which
// states those are (a kind of state when captured, the setters called when recorded).
#pragma once

#include <array>
#include <bitset>
#include <map>

#include "platform/gpu/soft/device_state.h"
#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/state_block.h"

namespace vexlor::platform::gpu::soft {

class SoftwareStateBlock final : public StateBlock {
 public:
  Result capture() override;
  Result apply() override;

 private:
  friend class SoftwareDevice;
  explicit SoftwareStateBlock(SoftwareDevice* device) : device_(device) {}
  void selectAll();
  void selectPixel();
  void selectVertex();
  // Takes the piece into the selection (a recording block holds what was set).
  void hold(const StatePiece& piece);
  void copy(const DeviceState& from, DeviceState& to) const;

  Ref<SoftwareDevice> device_;
  DeviceState values_;
  std::bitset<kRenderStateCount> renderStates_;
  std::array<std::bitset<kSamplerStateCount>, kMaxSamplers> samplerStates_;
  std::array<std::bitset<kTextureStageStateCount>, kMaxTextureStages> stageStates_;
  std::bitset<kMaxSamplers> textures_;
  std::bitset<kMaxStreams> streams_;
  bool indices_ = false, declaration_ = false, viewport_ = false, scissor_ = false;
  std::bitset<3 + kMaxTextureStages> transforms_;  // world, view, projection, texture 0-7
  bool allLights_ = false;  // every light the device has, with its enable
  std::map<std::uint32_t, std::uint8_t> lights_;  // recorded: kLightHeld, kEnableHeld
  static constexpr std::uint8_t kLightHeld = 1, kEnableHeld = 2;
  bool material_ = false;
  std::bitset<kMaxUserClipPlanes> clipPlanes_;
};

}  // namespace vexlor::platform::gpu::soft
