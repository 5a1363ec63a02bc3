// The object manager: the device buffers of every mesh and the draw passes the frame cycle
// calls for each camera. It draws through whatever view and projection the camera module
// has set on the device, and sets the rest itself: the world matrix, the material, the
// textures and every render state a mesh's flags name, each only when it differs from the
// value it last applied.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gpu/device.h"
#include "scene3d/object/object_records.h"

namespace vexlor::object {

// The render states the manager sets, in one table: the cache keeps the last value applied
// for each, and a pass starts with every entry unknown (other modules draw between passes).
inline constexpr gpu::RenderState kManagedStates[] = {
    gpu::RenderState::FillMode,         gpu::RenderState::Lighting,
    gpu::RenderState::CullMode,         gpu::RenderState::FogEnable,
    gpu::RenderState::FogColor,         gpu::RenderState::Ambient,
    gpu::RenderState::AlphaBlendEnable, gpu::RenderState::SrcBlend,
    gpu::RenderState::DestBlend,        gpu::RenderState::AlphaTestEnable,
    gpu::RenderState::AlphaRef,         gpu::RenderState::AlphaFunc,
    gpu::RenderState::ZWriteEnable,     gpu::RenderState::ZEnable,
    gpu::RenderState::DepthBias,        gpu::RenderState::SlopeScaleDepthBias,
    gpu::RenderState::ColorVertex,      gpu::RenderState::NormalizeNormals,
    gpu::RenderState::ZFunc,
};

class Manager {
 public:
  // Objects were added or changed: the buffers are brought up to date before the next
  // opaque pass.
  void queue() { pending_ = true; }
  // A mesh or an object goes away: its buffers with it.
  void forgetMesh(const Mesh* mesh);
  void forgetObject(Object& object);
  void forgetAll();
  // The device is going (0) or back (1): buffers are released, and made again on the next
  // draw.
  void refresh(int mode);

  // The frame entries.
  void update();
  void drawOpaque();
  void drawSorted();
  void drawOverlay();

  // Render states set through the cache since the manager was made (for tests of the
  // cache: a second identical mesh adds none).
  std::uint64_t stateChanges() const { return stateChanges_; }
  // The number of device buffers held.
  std::size_t bufferCount() const { return slots_.size(); }

 private:
  struct Slot {
    gpu::Ref<gpu::VertexBuffer> vertices;
    gpu::Ref<gpu::IndexBuffer> indices;
    gpu::Ref<gpu::VertexDeclaration> declaration;
    bool stale = true;
  };
  struct Sorted {
    float distance;
    int number;
  };

  bool beginPass(gpu::Device*& device);
  void endPass(gpu::Device& device);
  void rebuildBuffers(gpu::Device& device);
  bool fillSlot(gpu::Device& device, Mesh& mesh, Slot& slot);
  void drawObject(gpu::Device& device, int number, Object& object);
  // `shaders`: what the shader module set for the object (kMeshVertexShader, kMeshPixelShader).
  void drawMesh(gpu::Device& device, Object& object, const Frame& frame, Mesh& mesh, int shaders);
  void applyStates(gpu::Device& device, const Mesh& mesh);
  // tint: a texture factor every pixel is multiplied by at the end (instances' colour and
  // alpha), or null.
  void applyTextures(gpu::Device& device, const Mesh& mesh, const std::uint32_t* tint);
  void setState(gpu::Device& device, gpu::RenderState state, std::uint32_t value);
  bool drawCall(gpu::Device& device, Mesh& mesh, Slot& slot, std::uint32_t startIndex,
                std::uint32_t primitives);
  void count(std::uint32_t primitives);
  bool visibleToCamera(const Object& object) const;

  std::unordered_map<const Mesh*, Slot> slots_;
  bool pending_ = true;
  // Cache: value + 1 per render state number, 0 when unknown.
  std::uint64_t cache_[gpu::kRenderStateCount] = {};
  gpu::Material material_{};
  bool materialKnown_ = false;
  std::uint32_t globalAmbient_ = 0;
  std::uint32_t fogColor_ = 0;
  std::uint32_t textureFactor_ = 0xFFFFFFFFu;
  std::vector<Sorted> sorted_;
  std::uint64_t stateChanges_ = 0;
};

}  // namespace vexlor::object
