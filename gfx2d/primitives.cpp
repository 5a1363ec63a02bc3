// Shapes the device draws: clears, boxes, shaded boxes, lines and area copies.
#include <algorithm>

#include "gfx2d/gfx2d_state.h"
#include "platform/gpu/device.h"
#include "vexlor/gfx2d.h"

namespace vexlor {

namespace gpu = platform::gpu;
using gfx2d::moduleState;

namespace {

struct LineVertex {
  float x, y, z, rhw;
  std::uint32_t color;
};
static_assert(sizeof(LineVertex) == 20);

struct ShadedVertex {
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(ShadedVertex) == 28);

constexpr std::uint32_t kLineFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse;
constexpr std::uint32_t kShadedFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;

void setRs(gpu::Device* d, gpu::RenderState s, std::uint32_t v) { d->setRenderState(s, v); }
template <class E>
void setRs(gpu::Device* d, gpu::RenderState s, E v) {
  d->setRenderState(s, std::uint32_t(v));
}

}  // namespace

void Cls(std::uint32_t color) {
  CoreData* core = moduleState.core;
  if (!core) return;
  core->printCursorX = 0;
  core->printCursorY = 0;
  if (gpu::Device* d = displayDevice()) d->clear(0, nullptr, gpu::kClearTarget, color, 0.0f, 0);
}

void Box(int left, int top, int right, int bottom) {
  gpu::Device* d = displayDevice();
  if (!d || !moduleState.core) return;
  const gpu::Rect r{left, top, right, bottom};
  d->clear(1, &r, gpu::kClearTarget, moduleState.core->inkForeground, 0.0f, 0);
}

void Line(int x1, int y1, int x2, int y2) {
  gpu::Device* d = displayDevice();
  gpu::VertexBuffer* vb = moduleState.lineBuffer;
  if (!d || !vb || !moduleState.core) return;
  const std::uint32_t ink = moduleState.core->inkForeground;
  const LineVertex v[2] = {{float(x1), float(y1), 0.0f, 1.0f, ink},
                           {float(x2), float(y2), 0.0f, 1.0f, ink}};
  void* data = nullptr;
  if (gpu::failed(vb->lock(0, 0, &data, 0))) return;
  std::memcpy(data, v, sizeof v);
  vb->unlock();
  d->setTexture(0, nullptr);
  d->setTexture(1, nullptr);
  d->setFVF(kLineFvf);
  d->setStreamSource(0, vb, 0, sizeof(LineVertex));
  setRs(d, gpu::RenderState::FogEnable, 0u);
  setRs(d, gpu::RenderState::AlphaBlendEnable, 0u);
  setRs(d, gpu::RenderState::AlphaTestEnable, 0u);
  d->drawPrimitive(gpu::PrimitiveType::LineList, 0, 1);
}

void GradientBox(int left, int top, int right, int bottom, std::uint32_t bottomLeft,
                 std::uint32_t topLeft, std::uint32_t bottomRight, std::uint32_t topRight) {
  gpu::Device* d = displayDevice();
  if (!d) return;
  gpu::VertexBuffer* vb = nullptr;
  if (gpu::failed(d->createVertexBuffer(4 * sizeof(ShadedVertex), 0, kShadedFvf,
                                        gpu::Pool::Default, &vb)))
    return;
  const float l = float(left), t = float(top), r = float(right), b = float(bottom);
  const ShadedVertex v[4] = {{l, b, 10.0f, 1.0f, bottomLeft, 0.0f, 0.0f},
                             {l, t, 10.0f, 1.0f, topLeft, 0.0f, 0.0f},
                             {r, b, 10.0f, 1.0f, bottomRight, 0.0f, 0.0f},
                             {r, t, 10.0f, 1.0f, topRight, 0.0f, 0.0f}};
  void* data = nullptr;
  if (gpu::failed(vb->lock(0, 0, &data, 0))) {
    vb->release();
    return;
  }
  std::memcpy(data, v, sizeof v);
  vb->unlock();

  using RS = gpu::RenderState;
  setRs(d, RS::CullMode, gpu::Cull::None);
  setRs(d, RS::FillMode, gpu::FillMode::Solid);
  setRs(d, RS::AlphaBlendEnable, 1u);
  setRs(d, RS::SrcBlend, gpu::Blend::SrcAlpha);
  setRs(d, RS::DestBlend, gpu::Blend::InvSrcAlpha);
  setRs(d, RS::ZEnable, gpu::ZBufferType::False);
  setRs(d, RS::DitherEnable, 0u);
  setRs(d, RS::Lighting, 0u);
  setRs(d, RS::ColorVertex, 1u);
  setRs(d, RS::DiffuseMaterialSource, gpu::MaterialColorSource::Color1);
  setRs(d, RS::SpecularEnable, 0u);
  setRs(d, RS::FogEnable, 0u);
  setRs(d, RS::ZWriteEnable, 0u);
  setRs(d, RS::MultiSampleAntialias, 0u);
  d->setFVF(kShadedFvf);
  d->setStreamSource(0, vb, 0, sizeof(ShadedVertex));
  d->setSamplerState(0, gpu::SamplerState::AddressU, std::uint32_t(gpu::TextureAddress::Clamp));
  d->setSamplerState(0, gpu::SamplerState::MagFilter, std::uint32_t(gpu::TextureFilter::Point));
  d->setSamplerState(0, gpu::SamplerState::MinFilter, std::uint32_t(gpu::TextureFilter::Point));
  d->setSamplerState(0, gpu::SamplerState::MipFilter, std::uint32_t(gpu::TextureFilter::None));
  d->setTexture(0, nullptr);
  using TS = gpu::TextureStageState;
  d->setTextureStageState(0, TS::ColorOp, std::uint32_t(gpu::TextureOp::SelectArg1));
  d->setTextureStageState(0, TS::ColorArg1, gpu::kTaDiffuse);
  d->setTextureStageState(0, TS::ColorArg2, gpu::kTaDiffuse);
  d->setTextureStageState(0, TS::AlphaOp, std::uint32_t(gpu::TextureOp::SelectArg1));
  d->setTextureStageState(0, TS::AlphaArg1, gpu::kTaDiffuse);
  d->setTextureStageState(0, TS::AlphaArg2, gpu::kTaDiffuse);
  d->drawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2);
  vb->release();
}

void CopyArea(int destX, int destY, int width, int height, int sourceX, int sourceY) {
  gpu::Device* d = displayDevice();
  CoreData* core = moduleState.core;
  if (!d || !core || !core->currentSurface) return;
  gpu::Surface* surface = core->currentSurface;
  const std::int64_t sw = surface->width(), sh = surface->height();
  // Both rectangles are clipped to the surface, each cut applied to the other so the
  // copied pixels keep their places; wide arithmetic keeps far-off arguments exact.
  std::int64_t sx = sourceX, sy = sourceY, dx = destX, dy = destY, w = width, h = height;
  auto clipStart = [](std::int64_t& a, std::int64_t& b, std::int64_t& size) {
    if (a < 0) {
      size += a;
      b -= a;
      a = 0;
    }
  };
  clipStart(sx, dx, w);
  clipStart(sy, dy, h);
  clipStart(dx, sx, w);
  clipStart(dy, sy, h);
  w = std::min({w, sw - sx, sw - dx});
  h = std::min({h, sh - sy, sh - dy});
  if (w <= 0 || h <= 0) return;

  // Through a temporary surface, so overlapping areas copy as if read before written.
  gpu::Surface* temp = nullptr;
  if (gpu::failed(d->createRenderTarget(std::uint32_t(w), std::uint32_t(h), surface->format(),
                                        gpu::MultiSample::None, 0, true, &temp)))
    return;
  const gpu::Rect source{std::int32_t(sx), std::int32_t(sy), std::int32_t(sx + w),
                         std::int32_t(sy + h)};
  const gpu::Rect dest{std::int32_t(dx), std::int32_t(dy), std::int32_t(dx + w),
                       std::int32_t(dy + h)};
  if (gpu::succeeded(d->stretchRect(surface, &source, temp, nullptr, gpu::TextureFilter::None)))
    d->stretchRect(temp, nullptr, surface, &dest, gpu::TextureFilter::None);
  temp->release();
}

}  // namespace vexlor
