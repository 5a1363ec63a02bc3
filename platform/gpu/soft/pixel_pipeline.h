// The pixel pipeline: texture stages, specular, fog, alpha test, stencil and depth,
// blending and the write mask. The routine that shades a draw is a row of one table: the
// general routine, which does everything, and fast ones for the 2D workhorses (plain fills,
// textured-modulate-blend quads, and texel-for-pixel copies of unscaled quads), each giving
// the general routine's very bytes. The device chooses again only when a state the choice
// reads has changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gpu/soft/device_state.h"
#include "platform/gpu/soft/primitive_setup.h"
#include "platform/gpu/soft/span_kernels.h"
#include "platform/gpu/soft/texture_sampler.h"
#include "platform/gpu/soft/texture_stages.h"
#include "platform/gpu/soft/vertex_processing.h"

namespace vexlor::platform::gpu::soft {

struct PixelContext;
namespace shader { struct Bound; }

// Shades pixels x0 <= x < x1 of row y.
using SpanFn = void (*)(const PixelContext& ctx, const Gradients& g, int y, int x0, int x1);

// Shades many rows of one primitive: pixels x0[k] <= x < x1[k] of row y + k (none when
// x0[k] >= x1[k]).
using RowsFn = void (*)(const PixelContext& ctx, const Gradients& g, int y, int rows, const int* x0,
                        const int* x1);

// What a fast routine is made for.
enum class RoutineShape : std::uint8_t {
  General,     // everything: the reference the fast routines are checked against
  Fill,        // untextured, the vertex colour and alpha (or opaque white alpha)
  Textured,    // one texture, level 0, point or bilinear, times the vertex colour
  // The 3D workhorses: opaque, depth-tested against a 24-bit depth buffer, colours and
  // coordinates perspective-correct, the specular colour added and vertex fog applied when
  // the state asks.
  Gouraud3D,   // the vertex colour, as Fill
  Textured3D,  // one texture (any 2D sampler) times the vertex colour, as Textured
  // The textured shape (with the alpha test allowed) for primitives whose pixels read
  // texels one to one: no coordinates are interpolated. The state chooses it beside its
  // own routine, and the device takes it for each primitive that maps so
  // (texel_copy.h).
  TexelCopy,
};

struct RoutineKey {
  RoutineShape shape = RoutineShape::General;
  bool blend = false;   // source alpha over the target
  bool linear = false;  // bilinear texels (textured shapes)
  bool operator==(const RoutineKey&) const = default;
};

struct PixelRoutine {
  RoutineKey key;
  const char* name;
  SpanFn span;        // primitives whose rhw varies
  SpanFn affineSpan;  // primitives with constant rhw
  RowsFn affineRows;  // the same, a batch of rows at a time (null: row by row with affineSpan)
  RowsFn rows = nullptr;  // primitives whose rhw varies, a batch of rows at a time (null:
                          // row by row with span)
};

// Every routine; row 0 is the general one.
std::span<const PixelRoutine> pixelRoutines();

struct PixelContext {
  // Colour target.
  std::uint8_t* color = nullptr;
  std::size_t colorPitch = 0;
  Format colorFormat = Format::X8R8G8B8;
  int colorBytes = 4;
  // Depth-stencil target (null when none is set).
  std::uint8_t* depth = nullptr;
  std::size_t depthPitch = 0;
  Format depthFormat = Format::Unknown;
  bool depthTest = false, depthWrite = false;
  Cmp depthFunc = Cmp::LessEqual;
  double depthMax = 0;
  bool stencil = false, twoSided = false;
  Cmp stencilFunc[2] = {Cmp::Always, Cmp::Always};  // front, back
  StencilOp stencilFail[2], stencilZFail[2], stencilPass[2];
  std::uint32_t stencilRef = 0, stencilMask = 0, stencilWriteMask = 0, stencilMax = 0;
  // Alpha test.
  bool alphaTest = false;
  Cmp alphaFunc = Cmp::Always;
  std::uint32_t alphaRef = 0;
  // Blending.
  bool blend = false, separateAlpha = false;
  Blend srcBlend = Blend::One, destBlend = Blend::Zero;
  Blend srcBlendAlpha = Blend::One, destBlendAlpha = Blend::Zero;
  BlendOp blendOp = BlendOp::Add, blendOpAlpha = BlendOp::Add;
  std::uint32_t blendFactor = 0xFFFFFFFFU;
  std::uint32_t writeMask = 0xF;
  // Colour sources.
  bool specularAdd = false;
  bool readsSpecular = false;  // added, or a stage argument
  bool fog = false, tableFog = false;
  FogMode fogMode = FogMode::None;
  float fogStart = 0, fogEnd = 1, fogDensity = 1;
  std::uint32_t fogColor = 0;
  std::uint32_t tfactor = 0xFFFFFFFFU;
  StageSetup stages[kMaxTextureStages];
  int stageCount = 0;
  const SamplerView* samplers[kMaxTextureStages] = {};  // null: stage reads no texture
  bool needLod[kMaxTextureStages] = {};
  std::uint32_t texSetMask = 0;
  int texComponents = 2;
  // Fast-path facts.
  std::uint32_t alphaOr = 0;  // untextured fills whose alpha reads as opaque white
  std::uint32_t depthKeep = 0;  // of a 24-bit depth word, the low bits a depth write keeps
  bool fastModulateColor = true;
  int fastAlphaMode = 0;      // 0 texture alpha, 1 texture x diffuse, 2 diffuse
  const SpanKernels* kernels = nullptr;  // the row kernels the fast paths use
  int routine = 0;              // the row of pixelRoutines() chosen
  SpanFn affineSpan = nullptr;  // the row's routines
  RowsFn affineRows = nullptr;
  SpanFn span = nullptr;
  RowsFn rows = nullptr;
  int copyRoutine = 0;          // the texel-copy row the state allows beside it, 0 for none
  RowsFn copyRows = nullptr;    // that row's rows
  Surface* copyLevel = nullptr;   // with it: level 0 of stage 0's texture
  Surface* colorTarget = nullptr;
  // A pixel shader in place of the texture stages (its routine in shader/shader_draw.h).
  const shader::Bound* pixelShader = nullptr;
};

// Reads the state for a draw and chooses its routine. samplers[i] must be prepared for
// every stage that reads its texture; `routing` says where each stage's coordinates come
// from. forceGeneric picks the general routine (tests compare the two).
void preparePixelContext(const DeviceState& state, Surface* target, Surface* depthStencil,
                         const SamplerView* samplers, const TexCoordRouting& routing, bool forceGeneric,
                         PixelContext& out);

// The general routine, exposed for the rasterizer's wireframe and point paths.
void genericSpan(const PixelContext& ctx, const Gradients& g, int y, int x0, int x1);

// The rows of a triangle, for the routine the context chose (its rows function when it has
// one for the primitive's kind, else span by span).
void shadeRows(const PixelContext& ctx, const Gradients& g, int y, int rows, const int* x0, const int* x1);

// What follows the colour of a pixel: fog, alpha test, depth and stencil, blending and the
// write mask; for the pixel shader routine, which makes the colour (and perhaps z) itself.
void shadePixelTail(const PixelContext& ctx, const Gradients& g, int x, int y, float q, std::uint32_t color,
                    float z);

// Depth as stored: z in 0..1 scaled to the buffer's range.
std::uint32_t depthValue(Format format, float z);

}  // namespace vexlor::platform::gpu::soft
