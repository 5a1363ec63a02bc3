// Shapes the device draws: clears, boxes, shaded boxes, lines and area copies. The states
// each leaves set are its block of draw_states.h.
#include <algorithm>

#include "gfx2d/draw_states.h"
#include "gfx2d/gfx2d_state.h"
#include "platform/gpu/device.h"
#include "vexlor/gfx2d.h"

namespace vexlor {

namespace gpu = platform::gpu;
using gfx2d::moduleState;

namespace {

// Layout of the line buffer's vertices: four of these fill its 80 bytes (kLineBufferBytes), and
// Line writes only the first two.
struct LineVertex {
  float x, y, z, rhw;
  std::uint32_t color;
};
static_assert(sizeof(LineVertex) == 20);

// Seven 4-byte fields; the assert keeps this stride in step with the 28 bytes per vertex the
// gradient buffer was sized by.
struct ShadedVertex {
  float x, y, z, rhw;
  std::uint32_t color;
  float u, v;
};
static_assert(sizeof(ShadedVertex) == gfx2d::kGradientVertexBytes);

}  // namespace

// The print cursor is reset even when there is no device; with no rectangles the whole render
// target is cleared to the given colour.
void Cls(std::uint32_t color) {
  CoreData* core = moduleState.core;
  if (!core) return;
  core->printCursorX = 0;
  core->printCursorY = 0;
  if (gpu::Device* d = displayDevice()) d->clear(0, nullptr, gpu::kClearTarget, color, 0.0f, 0);
}

// The box is filled with the ink by clearing one rectangle of the target, so no draw states are
// set or left behind.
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
  // If the lock fails, nothing is drawn and no states change.
  if (gpu::failed(vb->lock(0, 0, &data, 0))) return;
  std::memcpy(data, v, sizeof v);
  vb->unlock();
  // States go on after the buffer is filled, and stream 0 stays bound to the line buffer at stride
  // 20 afterwards; one line-list primitive uses both vertices.
  gfx2d::lineStates().apply(*d);
  d->setStreamSource(0, vb, 0, sizeof(LineVertex));
  d->drawPrimitive(gpu::PrimitiveType::LineList, 0, 1);
}

void GradientBox(int left, int top, int right, int bottom, std::uint32_t bottomLeft,
                 std::uint32_t topLeft, std::uint32_t bottomRight, std::uint32_t topRight) {
  gpu::Device* d = displayDevice();
  // The buffer is made once with the device; without it the command does nothing.
  gpu::VertexBuffer* vb = moduleState.gradientBuffer;
  if (!d || !vb) return;
  const float l = float(left), t = float(top), r = float(right), b = float(bottom);
  // The order bottom-left, top-left, bottom-right, top-right makes two strip triangles covering
  // the box: for (0,0)-(100,50), these are (0,50),(0,0),(100,50) and (0,0),(100,50),(100,0).
  const ShadedVertex v[4] = {{l, b, 10.0f, 1.0f, bottomLeft, 0.0f, 0.0f},
                             {l, t, 10.0f, 1.0f, topLeft, 0.0f, 0.0f},
                             {r, b, 10.0f, 1.0f, bottomRight, 0.0f, 0.0f},
                             {r, t, 10.0f, 1.0f, topRight, 0.0f, 0.0f}};
  void* data = nullptr;
  if (gpu::failed(vb->lock(0, 0, &data, 0))) return;
  std::memcpy(data, v, sizeof v);
  vb->unlock();
  gfx2d::gradientBoxStates().apply(*d);
  d->setStreamSource(0, vb, 0, sizeof(ShadedVertex));
  d->drawPrimitive(gpu::PrimitiveType::TriangleStrip, 0, 2);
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
  // A negative start shrinks the size by its overshoot and moves the partner forward by the same
  // amount. For example, sourceX -5, destX 10 and width 20 become sx 0, dx 15 and w 15.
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
  // The far edges are limited from both starts: with a width of 100 and sx 90, at most 10 columns
  // remain.
  w = std::min({w, sw - sx, sw - dx});
  h = std::min({h, sh - sy, sh - dy});
  if (w <= 0 || h <= 0) return;

  // Through a temporary surface, so overlapping areas copy as if read before written.
  gpu::Surface* temp = nullptr;
  // The copy fails silently if a surface of the same format can't be made.
  if (gpu::failed(d->createRenderTarget(std::uint32_t(w), std::uint32_t(h), surface->format(),
                                        gpu::MultiSample::None, 0, true, &temp)))
    return;
  const gpu::Rect source{std::int32_t(sx), std::int32_t(sy), std::int32_t(sx + w),
                         std::int32_t(sy + h)};
  const gpu::Rect dest{std::int32_t(dx), std::int32_t(dy), std::int32_t(dx + w),
                       std::int32_t(dy + h)};
  // The second copy runs only if the first succeeded; the temporary surface is released either
  // way.
  if (gpu::succeeded(d->stretchRect(surface, &source, temp, nullptr, gpu::TextureFilter::None)))
    d->stretchRect(temp, nullptr, surface, &dest, gpu::TextureFilter::None);
  temp->release();
}

}  // namespace vexlor
