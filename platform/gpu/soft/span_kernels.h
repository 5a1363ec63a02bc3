// Row kernels of the fast pixel routines: point-sampled texel runs, and texel or colour
// runs modulated by the vertex colour and blended into a 32-bit target several pixels at
// a time. They give the very bytes of the general routine (same float steps for the
// coordinates, round(a * b / 255) for every product).
//
// Two sets are built: a portable one, four pixels per step, and, on x86-64, one for
// processors with AVX2, eight pixels per step. The best set this processor runs is used;
// VEXLOR_SIMD=portable in the environment picks the portable one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/soft/texel_runs.h"
#include "platform/gpu/soft/texture_sampler.h"

namespace vexlor::platform::gpu::soft {

// The texture coordinates along one row of a primitive with constant rhw: at pixel x,
// fx = float(x) - refX, u = (ua + udx * fx) + uRow and v = (va + vdx * fx) + vRow.
struct TexelRow {
  float refX, ua, udx, uRow, va, vdx, vRow;
};

// How a stage result is made from a texel and the vertex colour: the colour is
// texel x diffuse when modulateColor, else the texel's; the alpha is the texel's
// (alphaMode 0), texel x diffuse (1) or the diffuse alpha (2).
struct Shading {
  bool modulateColor = true;
  int alphaMode = 0;
};

// Rows of one primitive drawn with one texture (level 0, point or bilinear sampling) and one
// vertex colour.
struct TexturedRows {
  const SamplerView* sampler;
  const MipLevelView* level;
  float refX, refY;
  struct {
    float a, dx, dy;
  } u, v;                    // the coordinate planes, as the primitive's setup made them
  std::uint32_t diffuse;
  Shading how;
  std::uint8_t* color;       // the 32-bit target
  std::size_t pitch;
  std::uint32_t xMask;       // bits set in every written pixel
};

// Rows of a primitive whose pixels read texels one to one: pixel x of row y reads texel
// x + dx of texel row y + dy of the level, and every such texel lies inside it. The texel is
// shaded with the one vertex colour, alpha-tested when asked, and written or blended
// source-over into a 32-bit target.
struct TexelCopyRows {
  const std::uint32_t* texels;  // the level's first texel
  int pitch;                    // texels from one texel row to the next
  std::uint32_t alphaOr;        // formats without alpha read opaque
  int dx, dy;
  std::uint32_t diffuse;
  Shading how;
  bool alphaTest;
  Cmp alphaFunc;                // pixel alpha `func` alphaRef passes
  std::uint32_t alphaRef;
  std::uint8_t* color;          // the 32-bit target
  std::size_t colorPitch;
  std::uint32_t xMask;          // bits set in every written pixel
  // The level's rows as runs of equal texels, when kept: each run is shaded once, and a
  // clear one blended over the target changes nothing but unused bytes...
  const TexelRuns* runs;
  // ... which need no setting when the target's are all opaque already.
  bool targetOpaque;
};

struct SpanKernels {
  const char* name;
  // Texels (with the sampler's alphaOr) of pixels x .. x + n - 1: texels[0] point-sampled,
  // texels[1] bilinear.
  void (*texels[2])(const SamplerView& s, const MipLevelView& l, int x, int n, const TexelRow& row,
                    std::uint32_t* out);
  // Rows y .. y + count - 1, pixels x0[k] <= x < x1[k] of row y + k, sampled as texels[i]
  // does in rows[i], shaded, and blended source-over in rows[i][1] (stored in rows[i][0]).
  void (*rows[2][2])(const TexturedRows& job, int y, int count, const int* x0, const int* x1);
  // src[i] shaded with one vertex colour, blended source-over dst[i] in shade[1] (stored
  // as is in shade[0]), written with the target's unused bits xMask set.
  void (*shade[2])(const std::uint32_t* src, std::uint32_t diffuse, Shading how, std::uint32_t* dst,
                   int n, std::uint32_t xMask);
  // As shade, with a vertex colour per pixel.
  void (*shadeEach[2])(const std::uint32_t* src, const std::uint32_t* diffuse, Shading how,
                       std::uint32_t* dst, int n, std::uint32_t xMask);
  // One colour blended source-over n pixels.
  void (*blendColor)(std::uint32_t color, std::uint32_t* dst, int n, std::uint32_t xMask);
  // Rows y .. y + count - 1, pixels x0[k * step] <= x < x1[k * step] of row y + k (step 0:
  // every row the same), texel for pixel: written as they are in copyRows[0], blended
  // source-over in copyRows[1].
  void (*copyRows[2])(const TexelCopyRows& job, int y, int count, const int* x0, const int* x1, int step);
};

// The set in use.
const SpanKernels& spanKernels();

// Uses the named set ("portable", "avx2"); false, changing nothing, when this build or
// processor lacks it. For tests and measurements.
bool selectSpanKernels(const char* name);

// One point-sampled or bilinear texel of level l as the general routine reads it (a
// non-finite pair reads as 0, 0). Out of line: the kernels call them for pixels whose
// texels lie outside the level.
std::uint32_t pointTexelAt(const SamplerView& s, const MipLevelView& l, float u, float v);
std::uint32_t linearTexelAt(const SamplerView& s, const MipLevelView& l, float u, float v);

namespace detail {
const SpanKernels& portableKernels();
const SpanKernels* avx2Kernels();  // null when not built
}  // namespace detail

}  // namespace vexlor::platform::gpu::soft
