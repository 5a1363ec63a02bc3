// Snow: a box of small squares drifting down (or up), replaced as they leave it.
#include <vector>

#include "image/image_module.h"
#include "scene3d/particles/particle_module.h"

namespace vexlor::particles {

namespace {

// From -1 to 1, peaking at 0. The two draws are taken in a fixed order, so a seed gives
// the same snow everywhere.
float spread() {
  const int first = randomNumber();
  const int second = randomNumber();
  return float(first - second) / 32767.0f;
}

}  // namespace

void emitFlake(Snow& snow) {
  Flake f;
  f.position.y = snow.rising ? -snow.halfHeight : snow.halfHeight;
  f.position.x = spread() * snow.halfWidth;
  f.position.z = spread() * snow.halfDepth;
  f.velocity.x = spread() * 1.2f;
  f.velocity.y = spread() * 1.5f - 3.0f;
  f.velocity.z = spread() * 1.2f;
  if (snow.rising) f.velocity.y = -f.velocity.y;
  snow.flakes.push_back(f);
}

void advanceSnow(Snow& snow, float dt, int rate) {
  std::vector<Flake>& flakes = snow.flakes;
  for (std::size_t i = 0; i < flakes.size();) {
    Flake& f = flakes[i];
    f.position = {f.position.x + dt * f.velocity.x, f.position.y + dt * f.velocity.y,
                  f.position.z + dt * f.velocity.z};
    const bool gone = snow.rising ? f.position.y >= snow.halfHeight : f.position.y <= -5.0f;
    if (!gone) {
      ++i;
      continue;
    }
    // The last flake takes the place of the one that left; it moves on this same step.
    f = flakes.back();
    flakes.pop_back();
  }
  snow.accumulator += dt;
  const int k = int(snow.accumulator * float(rate));
  snow.accumulator = rate > 0 ? snow.accumulator - float(k) / float(rate) : 0.0f;
  for (int i = 0; i < k && int(flakes.size()) < snow.capacity; ++i) emitFlake(snow);
}

bool drawSnow(gpu::Device& d, const System& s, CoreData* core) {
  using RS = gpu::RenderState;
  using TS = gpu::TextureStageState;
  const Snow& snow = *s.snow;
  d.setRenderState(RS::FillMode, std::uint32_t(gpu::FillMode::Solid));
  d.setRenderState(RS::DitherEnable, 0);
  d.setRenderState(RS::Lighting, 0);
  d.setRenderState(RS::CullMode, std::uint32_t(gpu::Cull::None));
  d.setRenderState(RS::FogEnable, 0);
  d.setRenderState(RS::ZWriteEnable, 0);
  d.setRenderState(RS::ZEnable, 0);
  d.setRenderState(RS::ColorVertex, 1);
  d.setRenderState(RS::DiffuseMaterialSource, std::uint32_t(gpu::MaterialColorSource::Color1));
  d.setRenderState(RS::SpecularMaterialSource, std::uint32_t(gpu::MaterialColorSource::Material));
  d.setRenderState(RS::SpecularEnable, 0);
  d.setRenderState(RS::MultiSampleAntialias, 0);
  d.setRenderState(RS::AlphaBlendEnable, 1);
  d.setRenderState(RS::SrcBlend, std::uint32_t(gpu::Blend::SrcAlpha));
  d.setRenderState(RS::DestBlend, std::uint32_t(gpu::Blend::InvSrcAlpha));
  for (gpu::SamplerState f : {gpu::SamplerState::MagFilter, gpu::SamplerState::MinFilter})
    d.setSamplerState(0, f, std::uint32_t(gpu::TextureFilter::Point));
  d.setSamplerState(0, gpu::SamplerState::MipFilter, std::uint32_t(gpu::TextureFilter::None));
  d.setTextureStageState(0, TS::ColorOp, std::uint32_t(gpu::TextureOp::Modulate));
  d.setTextureStageState(0, TS::ColorArg1, gpu::kTaTexture);
  d.setTextureStageState(0, TS::ColorArg2, gpu::kTaDiffuse);
  d.setTextureStageState(0, TS::AlphaOp, std::uint32_t(gpu::TextureOp::Modulate));
  d.setTextureStageState(0, TS::AlphaArg1, gpu::kTaTexture);
  d.setTextureStageState(0, TS::AlphaArg2, gpu::kTaDiffuse);
  d.setTexture(0, s.image ? image::imageTexture(s.image) : nullptr);
  d.setVertexDeclaration(nullptr);
  d.setFVF(kSnowFvf);
  if (snow.flakes.empty()) return true;

  // Each flake is a square of two triangles facing z; all of them go in one draw, as a
  // list holding the same two triangles a strip per flake would.
  std::vector<SnowVertex> vertices;
  try {
    vertices.reserve(snow.flakes.size() * 6);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const Flake& f : snow.flakes) {
    const float x = f.position.x, y = f.position.y, z = f.position.z, q = f.size;
    const SnowVertex a{x, y, z, 0, 1}, b{x + q, y, z, 0, 0}, c{x, y - q, z, 1, 1}, e{x + q, y - q, z, 1, 0};
    vertices.insert(vertices.end(), {a, b, c, b, e, c});
  }
  const auto triangles = std::uint32_t(snow.flakes.size() * 2);
  if (gpu::failed(d.drawPrimitiveUP(gpu::PrimitiveType::TriangleList, triangles, vertices.data(), sizeof(SnowVertex))))
    return false;
  if (core) {
    core->polygonsDrawn += int(triangles);
    core->drawCalls += 1;
  }
  return true;
}

}  // namespace vexlor::particles
