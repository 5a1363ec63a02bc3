/*
 * Holds the device states a block covers and their values, and copies them between device and
 * block. The selection lives in bitsets and flags: selectAll, selectPixel and selectVertex set
 * whole groups, while hold adds one piece at a time and keeps lights as per-index light and enable
 * bits. capture copies the selected states from the device's current state into values_, and apply
 * copies them back the other way. Both go through copy, which writes only selected entries and
 * leaves every other entry of the destination as it was.
 */
#include "platform/gpu/soft/software_state_block.h"

namespace vexlor::platform::gpu::soft {

void SoftwareStateBlock::selectAll() {
  renderStates_.set();
  for (auto& s : samplerStates_) s.set();
  for (auto& s : stageStates_) s.set();
  textures_.set();
  streams_.set();
  indices_ = declaration_ = viewport_ = scissor_ = true;
  transforms_.set();
  allLights_ = material_ = true;
  clipPlanes_.set();
}

// The selection functions only add to it, except that this one resets the two stage states that
// selectVertex sets. Calling this after selectVertex therefore drops those two states again.
void SoftwareStateBlock::selectPixel() {
  for (std::uint32_t i = 0; i < kRenderStateCount; ++i)
    if (isPixelRenderState(i)) renderStates_.set(i);
  for (auto& s : samplerStates_) s.set();
  for (auto& s : stageStates_) {
    s.set();
    s.reset(std::uint32_t(TextureStageState::TexCoordIndex));
    s.reset(std::uint32_t(TextureStageState::TextureTransformFlags));
  }
}

void SoftwareStateBlock::selectVertex() {
  for (std::uint32_t i = 0; i < kRenderStateCount; ++i)
    if (isVertexRenderState(i)) renderStates_.set(i);
  for (auto& s : stageStates_) {
    s.set(std::uint32_t(TextureStageState::TexCoordIndex));
    s.set(std::uint32_t(TextureStageState::TextureTransformFlags));
  }
  declaration_ = true;
  allLights_ = true;
}

// Entries whose bit or flag is clear are left untouched in `to`, so `to` keeps whatever it held
// for them before.
void SoftwareStateBlock::copy(const DeviceState& from, DeviceState& to) const {
  for (std::uint32_t i = 0; i < kRenderStateCount; ++i)
    if (renderStates_[i]) to.renderStates[i] = from.renderStates[i];
  for (int s = 0; s < kMaxSamplers; ++s)
    for (std::uint32_t i = 0; i < kSamplerStateCount; ++i)
      if (samplerStates_[s][i]) to.samplerStates[s][i] = from.samplerStates[s][i];
  for (int s = 0; s < kMaxTextureStages; ++s)
    for (std::uint32_t i = 0; i < kTextureStageStateCount; ++i)
      if (stageStates_[s][i]) to.stageStates[s][i] = from.stageStates[s][i];
  for (int s = 0; s < kMaxSamplers; ++s)
    if (textures_[s]) to.textures[s] = from.textures[s];
  for (int s = 0; s < kMaxStreams; ++s)
    if (streams_[s]) to.streams[s] = from.streams[s];
  if (indices_) to.indices = from.indices;
  if (declaration_) {
    to.declaration = from.declaration;
    to.fvf = from.fvf;
  }
  if (viewport_) to.viewport = from.viewport;
  if (scissor_) to.scissor = from.scissor;
  // transforms_ bits are laid out as 0 world, 1 view, 2 projection, then 3 + i for texture stage
  // i.
  if (transforms_[0]) to.world = from.world;
  if (transforms_[1]) to.view = from.view;
  if (transforms_[2]) to.projection = from.projection;
  for (int i = 0; i < kMaxTextureStages; ++i)
    if (transforms_[3 + i]) to.textureTransforms[i] = from.textureTransforms[i];
  // Every light present in `from` is copied whole. Lights that exist only in `to` stay as they
  // are.
  if (allLights_)
    for (const auto& [index, slot] : from.lights) to.lights[index] = slot;
  // Recorded lights copy only the parts that were set. An index that `from` does not have is
  // skipped.
  for (const auto& [index, held] : lights_) {
    const auto it = from.lights.find(index);
    if (it == from.lights.end()) continue;
    // An enable alone, applied where the light was never set, brings kDefaultLight with it.
    LightSlot& slot = to.lights[index];
    if (held & kLightHeld) slot.light = it->second.light;
    if (held & kEnableHeld) slot.enabled = it->second.enabled;
  }
  if (material_) to.material = from.material;
  for (int i = 0; i < kMaxUserClipPlanes; ++i)
    if (clipPlanes_[std::size_t(i)]) to.clipPlanes[std::size_t(i)] = from.clipPlanes[std::size_t(i)];
}

// Bits only accumulate. For example, Light then LightEnable on unit 3 leave lights_[3] == 3, so
// both the light and its enable are copied.
void SoftwareStateBlock::hold(const StatePiece& p) {
  switch (p.kind) {
    case StatePiece::Render: renderStates_.set(p.index); break;
    case StatePiece::Sampler: samplerStates_[p.unit].set(p.index); break;
    case StatePiece::Stage: stageStates_[p.unit].set(p.index); break;
    case StatePiece::Texture: textures_.set(p.unit); break;
    case StatePiece::Transform: transforms_.set(p.unit); break;
    case StatePiece::Declaration: declaration_ = true; break;
    case StatePiece::Stream: streams_.set(p.unit); break;
    case StatePiece::Indices: indices_ = true; break;
    case StatePiece::Viewport: viewport_ = true; break;
    case StatePiece::Scissor: scissor_ = true; break;
    case StatePiece::Light: lights_[p.unit] |= kLightHeld; break;
    case StatePiece::LightEnable: lights_[p.unit] |= kEnableHeld; break;
    case StatePiece::Material: material_ = true; break;
    case StatePiece::ClipPlane: clipPlanes_.set(p.unit); break;
  }
}

Result SoftwareStateBlock::capture() {
  // Neither call works while the device is recording a block; each returns kInvalidCall then.
  if (device_->recordingBlock_) return kInvalidCall;
  copy(device_->state_, values_);
  return kOk;
}

Result SoftwareStateBlock::apply() {
  if (device_->recordingBlock_) return kInvalidCall;
  copy(values_, device_->state_);
  // copy does not report which states changed, so every dirty flag is raised and the device
  // re-derives all of its state.
  device_->dirty_ = device_->vertexDirty_ = SoftwareDevice::kDirtyAll;
  return kOk;
}

}  // namespace vexlor::platform::gpu::soft
