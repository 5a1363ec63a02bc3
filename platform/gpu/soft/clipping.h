// Clipping: the pixel rectangle a draw may touch (render target, viewport, scissor); the
// cutting of primitives at the near and far planes and the user's clip planes, in clip
// space before projection, where every attribute varies linearly; and the cutting of
// primitives that reach too far outside the pixel rectangle for exact fixed-point setup.
#pragma once

#include "platform/gpu/soft/vertex_fetch.h"
#include "platform/gpu/soft/vertex_processing.h"

namespace vexlor::platform::gpu::soft {

// Pixels x0 <= x < x1, y0 <= y < y1.
struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Screen coordinates beyond this distance are cut before setup.
constexpr float kGuardBand = 8192.0f;

// The most vertices a triangle cut by every clip plane can have.
constexpr int kMaxClippedVertices = 3 + kClipPlaneCount;

// A vertex that can take part in setup: finite coordinates and a positive rhw.
bool vertexUsable(const TransformedVertex& v);
bool insideGuardBand(const TransformedVertex& v);

// Cuts the triangle a, b, c at the clip planes in `planes` (TransformedVertex::outside
// bits) and projects what is left: up to kMaxClippedVertices vertices of a convex polygon
// (a fan) in out, in the triangle's winding. Returns their count (0 when nothing is left).
int clipTriangle(const VertexProcessing& vp, const TransformedVertex& a, const TransformedVertex& b,
                 const TransformedVertex& c, std::uint32_t planes, TransformedVertex* out);

// The same for a line; false when nothing is left.
bool clipLine(const VertexProcessing& vp, TransformedVertex& a, TransformedVertex& b, std::uint32_t planes);

// Cuts the triangle a, b, c to the guard band. Writes up to 9 vertices forming a convex
// polygon (as a fan) into out and returns their count (0 when nothing is left).
int clipTriangleToGuardBand(const TransformedVertex& a, const TransformedVertex& b,
                            const TransformedVertex& c, TransformedVertex* out);

// Cuts a line to the guard band; false when nothing is left.
bool clipLineToGuardBand(TransformedVertex& a, TransformedVertex& b);

}  // namespace vexlor::platform::gpu::soft
