// Everything a draw depends on, kept by number so every state reads back, and the
// values a fresh (or reset) device starts with.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

struct StreamSource {
  Ref<VertexBuffer> buffer;
  std::uint32_t offset = 0;
  std::uint32_t stride = 0;
};

struct DeviceState {
  std::array<std::uint32_t, kRenderStateCount> renderStates{};
  std::array<std::array<std::uint32_t, kSamplerStateCount>, kMaxSamplers> samplerStates{};
  std::array<std::array<std::uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates{};
  std::array<Ref<Texture>, kMaxSamplers> textures;
  std::array<StreamSource, kMaxStreams> streams;
  Ref<IndexBuffer> indices;
  Ref<VertexDeclaration> declaration;
  std::uint32_t fvf = 0;
  Viewport viewport;
  Rect scissor;
  Matrix world, view, projection;
  std::array<Matrix, kMaxTextureStages> textureTransforms;

  std::uint32_t rs(RenderState s) const { return renderStates[std::uint32_t(s)]; }
  float rsFloat(RenderState s) const;
  std::uint32_t ss(int sampler, SamplerState s) const {
    return samplerStates[sampler][std::uint32_t(s)];
  }
  std::uint32_t tss(int stage, TextureStageState s) const {
    return stageStates[stage][std::uint32_t(s)];
  }
};

std::uint32_t floatBits(float f);
float bitsFloat(std::uint32_t u);

// Resets render, sampler and texture stage states and transforms to their start values,
// and unbinds textures, streams, indices and the declaration. Depth testing starts on
// when the device was created with an automatic depth-stencil surface.
void resetDeviceState(DeviceState& state, bool autoDepthStencil);

// Which render states belong to the vertex side and which to the pixel side, for state
// blocks of those kinds.
bool isVertexRenderState(std::uint32_t state);
bool isPixelRenderState(std::uint32_t state);

}  // namespace vexlor::platform::gpu
