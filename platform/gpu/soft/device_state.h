// Everything a draw depends on, kept by number so every state reads back, and the
// values a fresh (or reset) device starts with.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>

#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu::soft {

struct StreamSource {
  Ref<VertexBuffer> buffer;
  std::uint32_t offset = 0;
  std::uint32_t stride = 0;
  bool operator==(const StreamSource&) const = default;
};

struct LightSlot {
  Light light = kDefaultLight;
  bool enabled = false;
  bool operator==(const LightSlot&) const = default;
};

using ClipPlane = std::array<float, 4>;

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
  // Sparse: programs number lights up to the tens of millions. Ordered, so the lights that
  // light a draw (the lowest enabled indices) come first.
  std::map<std::uint32_t, LightSlot> lights;
  Material material;
  std::array<ClipPlane, kMaxUserClipPlanes> clipPlanes{};

  std::uint32_t rs(RenderState s) const { return renderStates[std::uint32_t(s)]; }
  float rsFloat(RenderState s) const;
  std::uint32_t ss(int sampler, SamplerState s) const {
    return samplerStates[sampler][std::uint32_t(s)];
  }
  std::uint32_t tss(int stage, TextureStageState s) const {
    return stageStates[stage][std::uint32_t(s)];
  }
};

// One piece of state a setter writes: what a recording state block then holds, and what
// the device marks as changed.
struct StatePiece {
  enum Kind : std::uint8_t {
    Render, Sampler, Stage, Texture, Transform, Declaration, Stream, Indices, Viewport, Scissor,
    Light, LightEnable, Material, ClipPlane,
  };
  Kind kind;
  std::uint32_t unit = 0;   // sampler, stage, stream, transform slot (world, view,
                            // projection, texture 0-7), light or clip plane
  std::uint32_t index = 0;  // the state's number
};

// Stores v into slot; true when that changed it. Plain values compare by their bytes, so
// -0.0 replacing 0.0 in a matrix counts as a change.
template <class T>
bool assign(T& slot, const T& v) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (std::memcmp(&slot, &v, sizeof(T)) == 0) return false;
  } else if (slot == v) {
    return false;
  }
  slot = v;
  return true;
}

// Resets render, sampler and texture stage states and transforms to their start values,
// and unbinds textures, streams, indices and the declaration. Depth testing starts on
// when the device was created with an automatic depth-stencil surface.
void resetDeviceState(DeviceState& state, bool autoDepthStencil);

// Which render states belong to the vertex side and which to the pixel side, for state
// blocks of those kinds.
bool isVertexRenderState(std::uint32_t state);
bool isPixelRenderState(std::uint32_t state);

}  // namespace vexlor::platform::gpu::soft
