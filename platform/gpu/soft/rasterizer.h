// Rasterization: which pixels a triangle, line or point covers, row by row.
// Pixel centres sit at integer coordinates; triangles follow the top-left rule; lines
// follow the diamond-exit rule, so the last pixel of a line is not drawn.
#pragma once

#include "platform/gpu/soft/clipping.h"
#include "platform/gpu/soft/pixel_pipeline.h"

namespace vexlor::platform::gpu::soft {

// The covered pixels, handed over many rows at a time.
void rasterizeTriangleRows(const TriangleEdges& edges, const ClipRect& clip, RowsFn rows,
                           const PixelContext& ctx, const Gradients& g);

void rasterizeLine(float x0, float y0, float x1, float y1, const ClipRect& clip, SpanFn span,
                   const PixelContext& ctx, const Gradients& g);

// A square of the given size centred on (x, y).
void rasterizePoint(float x, float y, float size, const ClipRect& clip, SpanFn span,
                    const PixelContext& ctx, const Gradients& g);

}  // namespace vexlor::platform::gpu::soft
