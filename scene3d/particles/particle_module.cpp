// The system store, the module's lifecycle and the draw entry of the camera passes.
#include "scene3d/particles/particle_module.h"

#include <cstring>

#include "image/image_module.h"
#include "scene3d/maths/device_matrix.h"
#include "vexlor/maths.h"

namespace vexlor {
namespace particles {

ParticleState& state() {
  static ParticleState s;
  return s;
}

int randomNumber() { return Rnd(32767); }

bool makeVertexBuffer(System& s) {
  s.vertexBuffer.reset();
  s.batchBase = s.capacity;  // the first draw starts the ring afresh
  gpu::Device* d = displayDevice();
  if (!d || s.capacity <= 0) return false;
  gpu::VertexBuffer* raw = nullptr;
  if (gpu::failed(d->createVertexBuffer(std::uint32_t(s.capacity) * sizeof(PointVertex),
                                        gpu::kUsageDynamic | gpu::kUsageWriteOnly, kPointFvf, gpu::Pool::Default,
                                        &raw)))
    return false;
  s.vertexBuffer = gpu::Ref<gpu::VertexBuffer>::adopt(raw);
  return true;
}

void rebuildWorld(System& s) {
  const m3::Mat4 r = m3::multiply(m3::multiply(m3::rotationX(s.angles.x * kDegreesToRadians),
                                               m3::rotationY(s.angles.y * kDegreesToRadians)),
                                  m3::rotationZ(s.angles.z * kDegreesToRadians));
  s.world = m3::multiply(m3::multiply(m3::scaling(s.scale.x, s.scale.y, s.scale.z), r),
                         m3::translation(s.position.x, s.position.y, s.position.z));
}

namespace {

using RS = gpu::RenderState;
using TS = gpu::TextureStageState;

// What every system starts from; the snow drawing changes some of them, so they are set
// again before each system.
void commonStates(gpu::Device& d) {
  d.setRenderState(RS::FillMode, std::uint32_t(gpu::FillMode::Solid));
  d.setRenderState(RS::Lighting, 0);
  d.setRenderState(RS::CullMode, std::uint32_t(gpu::Cull::None));
  // Fogged towards black (the colour is set so for the whole pass), particles that are
  // added onto the scene fade away with distance.
  d.setRenderState(RS::FogEnable, 1);
  d.setRenderState(RS::ZEnable, 1);
  d.setRenderState(RS::ZWriteEnable, 0);
  d.setSamplerState(0, gpu::SamplerState::AddressU, std::uint32_t(gpu::TextureAddress::Wrap));
  d.setSamplerState(0, gpu::SamplerState::AddressV, std::uint32_t(gpu::TextureAddress::Wrap));
  for (gpu::SamplerState f : {gpu::SamplerState::MagFilter, gpu::SamplerState::MinFilter, gpu::SamplerState::MipFilter})
    d.setSamplerState(0, f, std::uint32_t(gpu::TextureFilter::Point));
  d.setRenderState(RS::ColorVertex, 1);
  d.setRenderState(RS::DiffuseMaterialSource, std::uint32_t(gpu::MaterialColorSource::Color1));
}

void setBlend(gpu::Device& d, gpu::Blend source, gpu::Blend dest) {
  d.setRenderState(RS::SrcBlend, std::uint32_t(source));
  d.setRenderState(RS::DestBlend, std::uint32_t(dest));
}

void applyBlending(gpu::Device& d, const System& s, bool textured) {
  // Alpha: from the texture and the vertices unless a ghost percent takes it over.
  d.setTextureStageState(0, TS::AlphaOp, std::uint32_t(textured ? gpu::TextureOp::Modulate : gpu::TextureOp::SelectArg2));
  d.setTextureStageState(0, TS::AlphaArg1, gpu::kTaTexture);
  d.setTextureStageState(0, TS::AlphaArg2, gpu::kTaDiffuse);
  if (!s.ghost) {
    d.setRenderState(RS::AlphaBlendEnable, 0);
    return;
  }
  d.setRenderState(RS::AlphaBlendEnable, 1);
  using B = gpu::Blend;
  if (s.ghostPercent >= 0.0f) {
    // A stored percent outranks the mode until the ghost is switched off.
    setBlend(d, B::SrcAlpha, B::InvSrcAlpha);
    d.setTextureStageState(0, TS::AlphaOp, std::uint32_t(gpu::TextureOp::SelectArg1));
    d.setTextureStageState(0, TS::AlphaArg1, gpu::kTaTFactor);
    const auto alpha = std::uint32_t(s.ghostPercent / 100.0f * 255.0f);
    d.setRenderState(RS::TextureFactor, (alpha << 24) | 0xFFFFFFu);
    return;
  }
  switch (s.ghostMode) {
    case -1:
    case 0: setBlend(d, B::One, B::InvSrcColor); break;
    case 1: setBlend(d, B::DestColor, B::SrcColor); break;
    case 2: setBlend(d, B::SrcColor, B::One); break;
    case 3: setBlend(d, B::SrcAlpha, B::SrcAlpha); break;
    case 4: setBlend(d, B::SrcColor, B::DestColor); break;
    case 5: setBlend(d, B::SrcAlpha, B::InvSrcAlpha); break;
    default: break;
  }
}

// One system's part of the pass; false ends the pass's drawing.
bool drawSystem(gpu::Device& d, System& s, CoreData* core) {
  commonStates(d);
  d.setTransform(gpu::TransformState::World, maths3d::toDeviceMatrix(s.world));
  gpu::Texture* texture = s.image ? image::imageTexture(s.image) : nullptr;
  const bool textured = texture || s.snow;
  d.setTextureStageState(0, TS::ColorOp, std::uint32_t(textured ? gpu::TextureOp::Modulate : gpu::TextureOp::SelectArg2));
  d.setTextureStageState(0, TS::ColorArg1, gpu::kTaTexture);
  d.setTextureStageState(0, TS::ColorArg2, gpu::kTaDiffuse);
  d.setTextureStageState(1, TS::ColorOp, std::uint32_t(gpu::TextureOp::Disable));
  d.setTextureStageState(1, TS::AlphaOp, std::uint32_t(gpu::TextureOp::Disable));
  applyBlending(d, s, textured);
  if (s.snow) {
    if (!drawSnow(d, s, core)) return false;
    advanceSnow(*s.snow, 0.005f, s.emissions);
    return true;
  }
  d.setTexture(0, texture);
  return updateFountain(s) && drawFountain(d, s, core);
}

}  // namespace

void drawSystems() {
  ParticleState& st = state();
  if (st.systems.empty()) return;
  gpu::Device* d = displayDevice();
  if (!d) return;
  std::uint32_t fogColor = 0, fogEnable = 0;
  d->getRenderState(RS::FogColor, &fogColor);
  d->getRenderState(RS::FogEnable, &fogEnable);
  d->setRenderState(RS::FogColor, 0);
  for (auto& [number, s] : st.systems) {
    if (!s.visible) continue;
    if (!drawSystem(*d, s, st.core)) break;
  }
  d->setRenderState(RS::FogColor, fogColor);
  // Fog was switched on for the particles alone: the passes after them find it as the
  // program left it.
  d->setRenderState(RS::FogEnable, fogEnable);
  d->setRenderState(RS::ZWriteEnable, 1);
  d->setRenderState(RS::ZEnable, 1);
  d->setRenderState(RS::AlphaBlendEnable, 0);
  d->setTexture(0, nullptr);
}

// ---- Lifecycle -------------------------------------------------------------------

namespace {

void particleConstructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) { state().systems.clear(); }

void particleDestructor() { state().systems.clear(); }

void particleSetErrorHandler(int*) {}

void particlePassCoreData(CoreData* data) { state().core = data; }

// The systems belong to the program: a new device gets every fountain's vertex ring
// again, and the particles in flight carry on.
void particleRefreshD3D(int mode) {
  for (auto& [number, s] : state().systems) {
    if (s.snow) continue;
    if (mode == 0)
      s.vertexBuffer.reset();
    else
      makeVertexBuffer(s);
  }
}

void draw() { drawSystems(); }

}  // namespace
}  // namespace particles

void fillParticleLink(ParticleLink& link) {
  link.life.Constructor = particles::particleConstructor;
  link.life.Destructor = particles::particleDestructor;
  link.life.SetErrorHandler = particles::particleSetErrorHandler;
  link.life.PassCoreData = particles::particlePassCoreData;
  link.life.RefreshD3D = particles::particleRefreshD3D;
  link.Draw = particles::draw;
}

}  // namespace vexlor
