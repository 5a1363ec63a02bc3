/*
 * Implements StateBlock with a selection mask (bitsets for render, sampler and stage states,
 * textures, streams and transforms, plus flags for indices, declaration, viewport and scissor) and
 * a DeviceState of saved values. The select functions only set mask bits. copy moves each selected
 * entry from one DeviceState to another. capture copies from the device into the saved values, and
 * apply copies them back. Both are refused while the device records a block.
 */
#include "platform/gpu/state_block.h"

namespace vexlor::platform::gpu {

void StateBlock::selectAll() {
  renderStates_.set();
  for (auto& s : samplerStates_) s.set();
  for (auto& s : stageStates_) s.set();
  textures_.set();
  streams_.set();
  indices_ = declaration_ = viewport_ = scissor_ = true;
  transforms_.set();
}

// Selects the pixel render states, every sampler state, and every stage state except TexCoordIndex
// and TextureTransformFlags, which belong to vertex blocks.
void StateBlock::selectPixel() {
  for (std::uint32_t i = 0; i < kRenderStateCount; ++i)
    if (isPixelRenderState(i)) renderStates_.set(i);
  for (auto& s : samplerStates_) s.set();
  for (auto& s : stageStates_) {
    s.set();
    s.reset(std::uint32_t(TextureStageState::TexCoordIndex));
    s.reset(std::uint32_t(TextureStageState::TextureTransformFlags));
  }
}

// Like the other selectors this only adds bits, so selections accumulate.
void StateBlock::selectVertex() {
  for (std::uint32_t i = 0; i < kRenderStateCount; ++i)
    if (isVertexRenderState(i)) renderStates_.set(i);
  for (auto& s : stageStates_) {
    s.set(std::uint32_t(TextureStageState::TexCoordIndex));
    s.set(std::uint32_t(TextureStageState::TextureTransformFlags));
  }
  declaration_ = true;
}

void StateBlock::copy(const DeviceState& from, DeviceState& to) const {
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
  // The declaration and the fvf are saved and restored together.
  if (declaration_) {
    to.declaration = from.declaration;
    to.fvf = from.fvf;
  }
  if (viewport_) to.viewport = from.viewport;
  if (scissor_) to.scissor = from.scissor;
  // transforms_ bits 0 to 2 are world, view and projection; bit 3 + i is stage i's texture
  // transform.
  if (transforms_[0]) to.world = from.world;
  if (transforms_[1]) to.view = from.view;
  if (transforms_[2]) to.projection = from.projection;
  for (int i = 0; i < kMaxTextureStages; ++i)
    if (transforms_[3 + i]) to.textureTransforms[i] = from.textureTransforms[i];
}

Result StateBlock::capture() {
  // kInvalidCall while the device is recording a block.
  if (device_->recordingBlock_) return kInvalidCall;
  copy(device_->state_, values_);
  return kOk;
}

Result StateBlock::apply() {
  if (device_->recordingBlock_) return kInvalidCall;
  copy(values_, device_->state_);
  return kOk;
}

}  // namespace vexlor::platform::gpu
