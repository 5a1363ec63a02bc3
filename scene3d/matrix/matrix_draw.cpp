// Drawing the grids in the camera passes of the frame cycle.
#include <cstring>

#include "image/image_module.h"
#include "scene3d/maths/device_matrix.h"
#include "scene3d/matrix/matrix_module.h"

namespace vexlor::matrix {

namespace {

using RS = gpu::RenderState;

void setBlend(gpu::Device& d, gpu::Blend source, gpu::Blend dest) {
  d.setRenderState(RS::SrcBlend, std::uint32_t(source));
  d.setRenderState(RS::DestBlend, std::uint32_t(dest));
}

// Ghost modes pick the blend; a mode outside the table leaves the blend as it was.
void applyGhostBlend(gpu::Device& d, int mode) {
  using B = gpu::Blend;
  // Mode 0 is the one GhostMatrixOn without a mode selects.
  switch (mode) {
    case 0: setBlend(d, B::One, B::InvSrcColor); break;
    case 1: setBlend(d, B::DestColor, B::SrcColor); break;
    case 2: setBlend(d, B::SrcColor, B::One); break;
    case 3: setBlend(d, B::SrcAlpha, B::SrcAlpha); break;
    case 4: setBlend(d, B::SrcColor, B::DestColor); break;
    default: break;
  }
}

void drawGrid(gpu::Device& d, const Grid& g, bool globalFog, std::uint32_t globalAmbient, CoreData* core) {
  // A grid with no vertex buffer or no index chunks, as after a refresh in mode 0 cleared them, is
  // skipped before any state is set.
  if (!g.vertexBuffer || g.chunks.empty()) return;
  d.setRenderState(RS::FillMode, std::uint32_t(g.wireframe ? gpu::FillMode::Wireframe : gpu::FillMode::Solid));
  d.setRenderState(RS::CullMode, std::uint32_t(g.culling ? gpu::Cull::Ccw : gpu::Cull::None));
  d.setRenderState(RS::ZEnable, g.depthTest ? 1u : 0u);
  d.setRenderState(RS::Lighting, g.lighting ? 1u : 0u);
  if (globalFog) {
    d.setRenderState(RS::FogEnable, g.fog ? 1u : 0u);
    // A ghost is added onto what lies behind it: fogged towards black it fades away
    // instead of turning into a sheet of fog colour.
    if (g.ghost && g.fog) d.setRenderState(RS::FogColor, 0);
  }
  // Grids with ambient on take the device ambient read at the start of the pass; the others get
  // full white ambient.
  d.setRenderState(RS::Ambient, g.ambient ? globalAmbient : 0xFFFFFFFFu);
  if (g.transparency) {
    d.setRenderState(RS::AlphaBlendEnable, 1);
    setBlend(d, gpu::Blend::SrcAlpha, gpu::Blend::InvSrcAlpha);
    d.setRenderState(RS::AlphaTestEnable, 1);
    d.setRenderState(RS::AlphaRef, 0);
    d.setRenderState(RS::AlphaFunc, std::uint32_t(gpu::Cmp::Greater));
  } else {
    d.setRenderState(RS::AlphaBlendEnable, 0);
    d.setRenderState(RS::AlphaTestEnable, 0);
    d.setRenderState(RS::AlphaFunc, std::uint32_t(gpu::Cmp::Always));
  }
  // Ghosting comes after the transparency branch, so a ghost's blend replaces the transparency
  // blend, while an unknown mode keeps whatever blend was set before.
  if (g.ghost) {
    d.setRenderState(RS::AlphaBlendEnable, 1);
    applyGhostBlend(d, g.ghostMode);
  }
  d.setRenderState(RS::ZWriteEnable, 1);

  d.setSamplerState(0, gpu::SamplerState::AddressU, std::uint32_t(g.addressMode));
  d.setSamplerState(0, gpu::SamplerState::AddressV, std::uint32_t(g.addressMode));
  d.setSamplerState(0, gpu::SamplerState::MagFilter, std::uint32_t(g.filter));
  d.setSamplerState(0, gpu::SamplerState::MinFilter, std::uint32_t(g.filter));
  d.setSamplerState(0, gpu::SamplerState::MipFilter, std::uint32_t(g.mipFilter));

  d.setTransform(gpu::TransformState::World, maths3d::toDeviceMatrix(g.world));
  d.setVertexDeclaration(nullptr);
  d.setFVF(kGridFvf);
  d.setStreamSource(0, g.vertexBuffer.get(), 0, sizeof(GridVertex));

  using TS = gpu::TextureStageState;
  d.setTextureStageState(0, TS::ColorOp, std::uint32_t(gpu::TextureOp::Modulate));
  d.setTextureStageState(0, TS::ColorArg1, gpu::kTaTexture);
  d.setTextureStageState(0, TS::ColorArg2, gpu::kTaDiffuse);
  d.setTextureStageState(0, TS::AlphaOp, std::uint32_t(gpu::TextureOp::SelectArg1));
  d.setTextureStageState(0, TS::AlphaArg1, gpu::kTaTexture);
  d.setTextureStageState(1, TS::ColorOp, std::uint32_t(gpu::TextureOp::Disable));
  d.setTextureStageState(1, TS::AlphaOp, std::uint32_t(gpu::TextureOp::Disable));
  // Wireframe grids and grids without an image are drawn untextured.
  gpu::Texture* texture = (g.image != 0 && !g.wireframe) ? image::imageTexture(g.image) : nullptr;
  d.setTexture(0, texture);
  d.setTexture(1, nullptr);
  if (g.lighting) {
    gpu::Material white;
    white.diffuse = {1, 1, 1, 1};
    white.ambient = {1, 1, 1, 1};
    d.setMaterial(white);
  }

  for (const IndexChunk& chunk : g.chunks) {
    d.setIndices(chunk.buffer.get());
    // Each chunk's indices start at 0 for its own first tile, so firstVertex is passed as the base
    // vertex to place them. A failed draw is not counted.
    if (gpu::failed(d.drawIndexedPrimitive(gpu::PrimitiveType::TriangleList, std::int32_t(chunk.firstVertex), 0,
                                           chunk.vertexCount, 0, chunk.triangles)))
      continue;
    if (core) {
      core->polygonsDrawn += int(chunk.triangles);
      core->drawCalls += 1;
    }
  }
}

}  // namespace

// Draws only the grids whose lateDraw matches the pass, in ascending grid number. Fog comes from
// CoreData when it is known, otherwise from the device's current fog state.
void drawGrids(bool late) {
  MatrixState& s = state();
  if (s.grids.empty()) return;
  gpu::Device* d = displayDevice();
  if (!d) return;
  std::uint32_t ambient = 0, fogColor = 0, fogEnable = 0;
  d->getRenderState(RS::Ambient, &ambient);
  d->getRenderState(RS::FogColor, &fogColor);
  d->getRenderState(RS::FogEnable, &fogEnable);
  const bool globalFog = s.core ? s.core->fogEnabled != 0 : fogEnable != 0;
  bool drew = false;
  for (const auto& [number, g] : s.grids) {
    if (g.lateDraw != late) continue;
    drawGrid(*d, g, globalFog, ambient, s.core);
    drew = true;
  }
  // When no grid was drawn the device states are left as they were.
  if (!drew) return;
  // Leave the states as the next module expects to find them.
  for (gpu::SamplerState f : {gpu::SamplerState::MagFilter, gpu::SamplerState::MinFilter, gpu::SamplerState::MipFilter})
    d->setSamplerState(0, f, 2);
  d->setRenderState(RS::AlphaBlendEnable, 0);
  d->setRenderState(RS::ZWriteEnable, 1);
  d->setRenderState(RS::ZEnable, 1);
  d->setRenderState(RS::Ambient, ambient);
  d->setRenderState(RS::FogColor, fogColor);
  d->setRenderState(RS::FogEnable, fogEnable);
  d->setRenderState(RS::FillMode, std::uint32_t(gpu::FillMode::Solid));
  d->setIndices(nullptr);
  d->setStreamSource(0, nullptr, 0, 0);
}

}  // namespace vexlor::matrix
