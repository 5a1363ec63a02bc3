// Texel for pixel: primitives drawn unscaled and unturned (text, sprites, pasted images)
// read one texel per pixel, side by side. When a primitive's coordinate planes say so
// exactly, its rows are copied as runs of texels, shaded, alpha-tested and blended, with
// no texture coordinate interpolated and no filter weight computed; the bytes are those of
// the general routine, which would read the very same texels at full weight.
#pragma once

#include "platform/gpu/soft/pixel_pipeline.h"

namespace vexlor::platform::gpu::soft {

// Pixel (x, y) reads texel (x + dx, y + dy) of level 0.
struct TexelOffset {
  int dx = 0, dy = 0;
};

// True when, for every pixel the primitive may cover, the general routine evaluates its
// texture coordinates without rounding to a texel centre (linear) or into a texel (point)
// at the offset it gives, and shades with one vertex colour. Needs the state's texel-copy
// row (ctx.copyRoutine).
//
// Why exact: the planes must step one texel per pixel (1 / width and 1 / height, powers of
// two) and be otherwise flat, and the plane's value, the reference point and the texel
// coordinates must lie on the 1/256 grid within +-2^14; then every sum the routine forms
// needs at most 24 bits and no float operation rounds.
bool texelsOneToOne(const PixelContext& ctx, const Gradients& g, TexelOffset& out);

// What the software device keeps with stage 0's texture and the target for copies (see
// texel_runs.h), found once for a draw.
class SoftSurfaceCache;
struct CopyCaches {
  SoftSurfaceCache* level;  // the texture level's, null when there is no copy routine
  bool targetOpaque;        // every unused byte of the X8R8G8B8 target is opaque
};
CopyCaches copyCachesOf(const PixelContext& ctx);

// Pixels x0 <= x < x1 of rows y0 <= y < y1 of a primitive texelsOneToOne gave the offset o
// (with the state's texel-copy routine, ctx.copyRows).
void copyTexelRect(const PixelContext& ctx, const Gradients& g, const TexelOffset& o, const CopyCaches& caches,
                   int x0, int x1, int y0, int y1);

// The texel-copy rows of the routine table. Rows whose texels leave the level go to the
// state's own routine (ctx.affineSpan).
template <bool Blend>
void texelCopyRows(const PixelContext& ctx, const Gradients& g, int y, int rows, const int* x0,
                   const int* x1);
template <bool Blend>
void texelCopySpan(const PixelContext& ctx, const Gradients& g, int y, int x0, int x1);

}  // namespace vexlor::platform::gpu::soft
