/*
 * Turns device state into a PixelContext and shades spans of pixels from it, choosing per draw
 * between a general per-pixel routine and faster routines for narrow states. preparePixelContext
 * reads render states, stages and samplers into the context, then fastShape picks a RoutineKey
 * whose row in kRoutines supplies the span and row functions, and shadeRows calls them for each
 * batch of rows. The general path runs colour interpolation, texture stages, specular add, fog,
 * alpha test, depth and stencil, blending and the write mask in that order. The fast paths reuse
 * the same helpers so their bytes match.
 */
#include "platform/gpu/soft/pixel_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/pixel_format.h"
#include "platform/gpu/soft/routine_counts.h"
#include "platform/gpu/soft/texel_copy.h"

namespace vexlor::platform::gpu::soft {

namespace {

// Byte i of a packed colour: 0 blue, 1 green, 2 red, 3 alpha, the same order applyWriteMask uses.
inline std::uint32_t channelOf(std::uint32_t c, int i) { return (c >> (8 * i)) & 255; }

// Rounds to nearest and clamps to 0..255; NaN gives 0 because !(v > 0) holds for it.
inline std::uint32_t roundChannel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return std::uint32_t(v + 0.5f);
}

// Any other value, Always included, passes. The depth test puts the new depth in a; the stencil
// test puts the masked reference in a, so Less means reference below stored.
inline bool compare(Cmp f, std::uint32_t a, std::uint32_t b) {  // a op b
  switch (f) {
    case Cmp::Never: return false;
    case Cmp::Less: return a < b;
    case Cmp::Equal: return a == b;
    case Cmp::LessEqual: return a <= b;
    case Cmp::Greater: return a > b;
    case Cmp::NotEqual: return a != b;
    case Cmp::GreaterEqual: return a >= b;
    default: return true;
  }
}

// ---- Depth-stencil storage --------------------------------------------------------

struct DepthStencil {
  std::uint32_t depth, stencil;
};

// Unpacks a stored depth-stencil word by format: D15S1 keeps stencil in bit 0 and depth above it,
// and the D24 family keeps depth in the high 24 bits with stencil in the low 4 (D24X4S4), the low
// 8 (D24S8) or none.
inline DepthStencil readDepth(Format f, const std::uint8_t* p) {
  switch (f) {
    case Format::D16: case Format::D16Lockable: {
      std::uint16_t v; std::memcpy(&v, p, 2); return {v, 0};
    }
    case Format::D15S1: {
      std::uint16_t v; std::memcpy(&v, p, 2); return {std::uint32_t(v >> 1), std::uint32_t(v & 1)};
    }
    case Format::D32: {
      std::uint32_t v; std::memcpy(&v, p, 4); return {v, 0};
    }
    default: {  // D24 family: depth in the high 24 bits
      std::uint32_t v; std::memcpy(&v, p, 4);
      // A word 0x12345678 read as D24S8 gives depth 0x123456 and stencil 0x78.
      return {v >> 8, f == Format::D24X4S4 ? (v & 15) : (f == Format::D24S8 ? v & 255 : 0)};
    }
  }
}

inline void writeDepth(Format f, std::uint8_t* p, DepthStencil ds) {
  switch (f) {
    case Format::D16: case Format::D16Lockable: {
      std::uint16_t v = std::uint16_t(ds.depth); std::memcpy(p, &v, 2); break;
    }
    case Format::D15S1: {
      std::uint16_t v = std::uint16_t((ds.depth << 1) | (ds.stencil & 1)); std::memcpy(p, &v, 2); break;
    }
    case Format::D32: std::memcpy(p, &ds.depth, 4); break;
    default: {
      // Depth is shifted up 8 and the low byte takes the stencil.
      std::uint32_t v = ds.depth << 8 | (ds.stencil & 255); std::memcpy(p, &v, 4); break;
    }
  }
}

// max is stencilMax, 2^bits - 1. Saturating ops stop at 0 or max, while Incr and Decr wrap through
// the mask: with 8 bits, Incr of 255 gives 0 and Decr of 0 gives 255. Replace writes ref masked to
// the stencil width.
inline std::uint32_t stencilOp(StencilOp op, std::uint32_t s, std::uint32_t ref, std::uint32_t max) {
  switch (op) {
    case StencilOp::Zero: return 0;
    case StencilOp::Replace: return ref & max;
    case StencilOp::IncrSat: return s < max ? s + 1 : max;
    case StencilOp::DecrSat: return s > 0 ? s - 1 : 0;
    case StencilOp::Invert: return ~s & max;
    case StencilOp::Incr: return (s + 1) & max;
    case StencilOp::Decr: return (s - 1) & max;
    default: return s;
  }
}

// True when the pixel survives; updates the buffer as the state asks.
inline bool depthStencilTest(const PixelContext& c, std::uint8_t* p, float z, bool back) {
  DepthStencil ds = readDepth(c.depthFormat, p);
  DepthStencil out = ds;
  // Depth is quantised to the format's range: with D16 (depthMax 65535), z = 0.5 gives 32767.5 +
  // 0.5, stored as 32768.
  std::uint32_t zi = std::uint32_t(std::clamp(double(z), 0.0, 1.0) * c.depthMax + 0.5);
  // Back faces use the Ccw set (index 1) only when two-sided stencil is on.
  int face = back && c.twoSided ? 1 : 0;
  bool pass = true;
  if (c.stencil) {
    // The reference is masked by StencilMask and by stencilMax, the stored value by StencilMask
    // alone.
    std::uint32_t ref = c.stencilRef & c.stencilMask & c.stencilMax;
    std::uint32_t val = ds.stencil & c.stencilMask;
    if (!compare(c.stencilFunc[face], ref, val)) {
      out.stencil = stencilOp(c.stencilFail[face], ds.stencil, c.stencilRef, c.stencilMax);
      pass = false;
    }
  }
  // Depth is tested only after the stencil passed, so exactly one of the fail, z-fail and pass ops
  // sets the new stencil.
  if (pass && c.depthTest && !compare(c.depthFunc, zi, ds.depth)) {
    if (c.stencil) out.stencil = stencilOp(c.stencilZFail[face], ds.stencil, c.stencilRef, c.stencilMax);
    pass = false;
  }
  if (pass) {
    if (c.stencil) out.stencil = stencilOp(c.stencilPass[face], ds.stencil, c.stencilRef, c.stencilMax);
    // Depth is written only on a full pass with both the depth test and depth writes on.
    if (c.depthTest && c.depthWrite) out.depth = zi;
  }
  if (c.stencil) {
    std::uint32_t wm = c.stencilWriteMask & c.stencilMax;
    // Bits outside StencilWriteMask keep their stored value whichever op ran.
    out.stencil = (ds.stencil & ~wm) | (out.stencil & wm);
  }
  // The buffer is written only when depth or stencil changed.
  if (out.depth != ds.depth || out.stencil != ds.stencil) writeDepth(c.depthFormat, p, out);
  return pass;
}

// ---- Blending -----------------------------------------------------------------------

inline std::uint32_t factor(Blend f, std::uint32_t src, std::uint32_t dst, std::uint32_t bf,
                            int ch) {
  // Factors are 0..255, 255 standing for one; ch picks the channel for colour factors, 3 being
  // alpha.
  std::uint32_t sa = src >> 24, da = dst >> 24;
  switch (f) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcColor: return channelOf(src, ch);
    case Blend::InvSrcColor: return 255 - channelOf(src, ch);
    case Blend::SrcAlpha: case Blend::BothSrcAlpha: return sa;
    case Blend::InvSrcAlpha: case Blend::BothInvSrcAlpha: return 255 - sa;
    case Blend::DestAlpha: return da;
    case Blend::InvDestAlpha: return 255 - da;
    case Blend::DestColor: return channelOf(dst, ch);
    case Blend::InvDestColor: return 255 - channelOf(dst, ch);
    // SrcAlphaSat is min(source alpha, 1 - destination alpha) on colour channels and one on alpha.
    case Blend::SrcAlphaSat: return ch == 3 ? 255 : std::min(sa, 255 - da);
    case Blend::BlendFactor: return channelOf(bf, ch);
    case Blend::InvBlendFactor: return 255 - channelOf(bf, ch);
    default: return 255;
  }
}

inline std::uint32_t blendPixel(const PixelContext& c, std::uint32_t src, std::uint32_t dst) {
  Blend sb = c.srcBlend, db = c.destBlend;
  // The "both" factors set the destination factor from the source alpha.
  if (sb == Blend::BothSrcAlpha) db = Blend::InvSrcAlpha;
  if (sb == Blend::BothInvSrcAlpha) db = Blend::SrcAlpha;
  std::uint32_t out = 0;
  for (int ch = 0; ch < 4; ++ch) {
    Blend s = sb, d = db;
    BlendOp op = c.blendOp;
    // With separate alpha blending on, the alpha channel takes its own factors, including the
    // "both" override, and its own op.
    if (ch == 3 && c.separateAlpha) {
      s = c.srcBlendAlpha;
      d = c.destBlendAlpha;
      if (s == Blend::BothSrcAlpha) d = Blend::InvSrcAlpha;
      if (s == Blend::BothInvSrcAlpha) d = Blend::SrcAlpha;
      op = c.blendOpAlpha;
    }
    std::int32_t sc = std::int32_t(channelOf(src, ch)), dc = std::int32_t(channelOf(dst, ch));
    std::int32_t v;
    switch (op) {
      // Min and Max ignore the blend factors.
      case BlendOp::Min: v = std::min(sc, dc); break;
      case BlendOp::Max: v = std::max(sc, dc); break;
      default: {
        // Each side is a channel scaled by its 0..255 factor through mul255; with SrcAlpha and
        // InvSrcAlpha and a source alpha of 128, the two channels mix about half and half.
        std::int32_t a = std::int32_t(mul255(std::uint32_t(sc), factor(s, src, dst, c.blendFactor, ch)));
        std::int32_t b = std::int32_t(mul255(std::uint32_t(dc), factor(d, src, dst, c.blendFactor, ch)));
        // Subtract and RevSubtract can go below 0 and Add above 255; the clamp keeps the channel
        // in 0..255. Any op not named adds.
        v = op == BlendOp::Subtract ? a - b : op == BlendOp::RevSubtract ? b - a : a + b;
        v = std::clamp(v, 0, 255);
      }
    }
    out |= std::uint32_t(v) << (8 * ch);
  }
  return out;
}

inline std::uint32_t applyWriteMask(std::uint32_t mask, std::uint32_t src, std::uint32_t dst) {
  // Builds a byte mask from the four enable bits; masked-off channels keep the destination's byte.
  std::uint32_t m = (mask & kColorWriteBlue ? 0xFFu : 0) | (mask & kColorWriteGreen ? 0xFF00u : 0) |
                    (mask & kColorWriteRed ? 0xFF0000u : 0) | (mask & kColorWriteAlpha ? 0xFF000000u : 0);
  return (src & m) | (dst & ~m);
}

// The fog factor at a pixel from the interpolated fog value: the vertices' factor, or with
// table fog the eye depth the factor is worked out from.
inline float fogFactor(const PixelContext& c, float fogValue) {
  // Vertex fog interpolates the factor itself; table fog interpolates eye depth, and the factor is
  // worked out from it here.
  if (!c.tableFog) return std::clamp(fogValue, 0.0f, 1.0f);
  switch (c.fogMode) {
    case FogMode::Linear:
      // Equal start and end would divide by zero, so that case gives factor 1, no fog. Start 0,
      // end 100 and depth 25 give (100 - 25) / 100 = 0.75.
      return c.fogEnd == c.fogStart ? 1.0f
                                    : std::clamp((c.fogEnd - fogValue) / (c.fogEnd - c.fogStart), 0.0f, 1.0f);
    // Exp and Exp2 are not clamped, since for a non-negative density and depth they already fall
    // in 0..1.
    case FogMode::Exp: return std::exp(-c.fogDensity * fogValue);
    case FogMode::Exp2: return std::exp(-(c.fogDensity * fogValue) * (c.fogDensity * fogValue));
    default: return 1.0f;
  }
}

// colour x f + fog colour x (1 - f), f = fi / 255, each channel rounded once (a factor of
// 255 leaves the colour as it is, 0 gives the fog colour); alpha is the colour's.
inline std::uint32_t fogBlend(std::uint32_t color, std::uint32_t fogColor, std::uint32_t fi) {
  std::uint32_t out = color & 0xFF000000U;
  for (int i = 0; i < 3; ++i) {
    // Adding 128, then t + (t >> 8) before the final shift, divides by 255 with rounding: channel
    // 200 with fi 255 gives t = 51128 and (51128 + 199) >> 8 = 200.
    const std::uint32_t t = channelOf(color, i) * fi + channelOf(fogColor, i) * (255 - fi) + 128;
    out |= ((t + (t >> 8)) >> 8) << (8 * i);
  }
  return out;
}

inline std::uint32_t readTarget32(const PixelContext& c, const std::uint32_t* p) {
  return c.colorFormat == Format::X8R8G8B8 ? (*p | 0xFF000000U) : *p;
}

// ---- The per-pixel steps ------------------------------------------------------------
// Shared by the general routine and the fast ones, so the fast ones give its very bytes.

// 1 / rhw at the pixel, by which values interpolated as value x rhw are divided back.
inline float perspectiveAt(const Gradients& g, float fx, float fy) {
  // Values interpolated as value times rhw are multiplied by this to come back; an rhw of 0 gives
  // 0 rather than infinity.
  const float rhw = planeAt(g.rhw, fx, fy);
  return rhw != 0.0f ? 1.0f / rhw : 0.0f;
}

// The vertex colours at the pixel; the specular one only when `specular` (else 0), and its
// alpha only when SpecularAlpha (else 0: only the stages read it).
// The diffuse alpha is left 0 too unless DiffuseAlpha (for targets that keep no alpha).
template <bool Perspective, bool SpecularAlpha = true, bool DiffuseAlpha = true>
inline void colorsAt(const Gradients& g, float fx, float fy, float q, bool specular, std::uint32_t& diffuse,
                     std::uint32_t& spec) {
  // Flat primitives take their stored colours whole, whatever the template flags and `specular`
  // say.
  if (g.flat) {
    diffuse = g.flatDiffuse;
    spec = g.flatSpecular;
    return;
  }
  diffuse = spec = 0;
  // With DiffuseAlpha false the loop stops after three channels, leaving alpha 0.
  for (int i = 0; i < (DiffuseAlpha ? 4 : 3); ++i)
    diffuse |= roundChannel(Perspective ? planeAt(g.diffuse[i], fx, fy) * q : planeAt(g.diffuse[i], fx, fy)) << (8 * i);
  if (specular)
    for (int i = 0; i < (SpecularAlpha ? 4 : 3); ++i)
      spec |= roundChannel(Perspective ? planeAt(g.specular[i], fx, fy) * q : planeAt(g.specular[i], fx, fy)) << (8 * i);
}

// Stage s's texel at the pixel. Projected: whether the stage divides by a component
// (c.stages[s].projectBy >= 0); without, dividing by 1 is left out.
template <bool Projected>
inline std::uint32_t stageTexel(const PixelContext& c, int s, const SamplerView& sv, const Gradients& g, float fx,
                                float fy, float q) {
  // Coordinates come from the set the stage's routing chose, not from the stage's own number.
  const Plane* tp = g.tex[c.stages[s].texCoordIndex];
  float u = planeAt(tp[0], fx, fy) * q, v = planeAt(tp[1], fx, fy) * q;
  float r = sv.cube ? planeAt(tp[2], fx, fy) * q : 0.0f;
  float divide = 1.0f;
  if (Projected) {
    // projectBy picks which interpolated component divides u, v and r; a zero w makes all three 0.
    const float w = planeAt(tp[c.stages[s].projectBy], fx, fy) * q;
    divide = w != 0.0f ? 1.0f / w : 0.0f;
    u *= divide;
    v *= divide;
    r *= divide;
  }
  float lod = 0.0f;
  if (c.needLod[s]) {
    // Screen derivatives of u and v for the level of detail: affine planes give them directly.
    // With perspective, (d(u rhw) - u d(rhw)) times q, where q = 1 / rhw, gives the true
    // derivatives at this pixel.
    float dudx = tp[0].dx, dvdx = tp[1].dx, dudy = tp[0].dy, dvdy = tp[1].dy;
    if (g.perspective) {
      // The perspective derivatives need the coordinates before the projection divide; the
      // projection is applied to the derivatives afterwards by multiplying by divide.
      const float pu = Projected ? u / divide : u, pv = Projected ? v / divide : v;  // before the projection
      dudx = (tp[0].dx - pu * g.rhw.dx) * q; dvdx = (tp[1].dx - pv * g.rhw.dx) * q;
      dudy = (tp[0].dy - pu * g.rhw.dy) * q; dvdy = (tp[1].dy - pv * g.rhw.dy) * q;
    }
    // 2D textures take their level from squaredStep through sample2dAtStep and return here; cube
    // maps go on to a scalar lod.
    if (!sv.cube)
      return Projected ? sample2dAtStep(sv, u, v, squaredStep(sv, dudx * divide, dvdx * divide, dudy * divide, dvdy * divide))
                       : sample2dAtStep(sv, u, v, squaredStep(sv, dudx, dvdx, dudy, dvdy));
    lod = Projected ? computeLod(sv, dudx * divide, dvdx * divide, dudy * divide, dvdy * divide)
                    : computeLod(sv, dudx, dvdx, dudy, dvdy);
  }
  // Without needLod the lod stays 0.
  return sv.cube ? sampleCube(sv, u, v, r, lod) : sample2d(sv, u, v, lod);
}

// The specular colour added, each channel held at 255.
inline std::uint32_t addSpecular(std::uint32_t color, std::uint32_t specular) {
  // Alpha stays the colour's; red 200 plus specular red 100 gives 255.
  std::uint32_t out = color & 0xFF000000U;
  for (int i = 0; i < 3; ++i) out |= std::min<std::uint32_t>(channelOf(color, i) + channelOf(specular, i), 255) << (8 * i);
  return out;
}

inline std::uint32_t fogAt(const PixelContext& c, const Gradients& g, float fx, float fy, float q,
                           std::uint32_t color) {
  float fogValue = planeAt(g.fog, fx, fy);
  // Fog is divided back only for non-flat perspective primitives, the only ones that interpolate
  // it as value times rhw.
  if (g.perspective && !g.flat) fogValue *= q;
  const float f = fogFactor(c, fogValue);
  // The factor becomes 0..255 rounded, so 0.5 gives 128.
  return fogBlend(color, c.fogColor, std::uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// A texel shaded with the vertex colour as Shading says (the products are the stage
// combiner's).
inline std::uint32_t shadeTexel(std::uint32_t t, std::uint32_t d, bool modulateColor, int alphaMode) {
  std::uint32_t out = 0;
  for (int i = 0; i < 3; ++i)
    out |= (modulateColor ? mul255(channelOf(t, i), channelOf(d, i)) : channelOf(t, i)) << (8 * i);
  const std::uint32_t a = alphaMode == 0 ? t >> 24 : alphaMode == 1 ? mul255(t >> 24, d >> 24) : d >> 24;
  return out | a << 24;
}

// Fog, the alpha test, depth and stencil, blending and the write mask for one pixel of a
// row whose colour is made.
inline void pixelTail(const PixelContext& c, const Gradients& g, std::uint8_t* row, std::uint8_t* drow, int dBytes,
                      int x, float fx, float fy, float q, std::uint32_t color, float z) {
  // A pixel that fails the alpha test returns before depth and stencil are touched, so it writes
  // neither.
  if (c.fog) color = fogAt(c, g, fx, fy, q, color);
  if (c.alphaTest && !compare(c.alphaFunc, color >> 24, c.alphaRef)) return;
  // Without a depth surface drow is null and both tests are skipped.
  if (drow && (c.depthTest || c.stencil)) {
    if (!depthStencilTest(c, drow + std::size_t(x) * dBytes, z, g.backFacing)) return;
  }
  std::uint8_t* p = row + std::size_t(x) * c.colorBytes;
  // The destination is read only when blending or a partial write mask needs it.
  if (c.blend || c.writeMask != 0xF) {
    std::uint32_t dst = readPixel(c.colorFormat, p);
    if (c.blend) color = blendPixel(c, color, dst);
    if (c.writeMask != 0xF) color = applyWriteMask(c.writeMask, color, dst);
  }
  writePixel(c.colorFormat, p, color);
}

}  // namespace

// The same quantising as depthStencilTest; formats not listed count as 24-bit. D15S1 with z = 1
// gives 32767.
std::uint32_t depthValue(Format format, float z) {
  double max = 0;
  switch (format) {
    case Format::D16: case Format::D16Lockable: max = 65535.0; break;
    case Format::D15S1: max = 32767.0; break;
    case Format::D32: max = 4294967295.0; break;
    default: max = 16777215.0; break;
  }
  return std::uint32_t(std::clamp(double(z), 0.0, 1.0) * max + 0.5);
}

// ---- The general routine ------------------------------------------------------------

void genericSpan(const PixelContext& c, const Gradients& g, int y, int x0, int x1) {
  // Positions are taken relative to the gradients' reference point, the origin the planes are
  // evaluated from.
  float fy = float(y) - g.refY;
  std::uint8_t* row = c.color + std::size_t(y) * c.colorPitch;
  std::uint8_t* drow = c.depth ? c.depth + std::size_t(y) * c.depthPitch : nullptr;
  // Without depth, dBytes is 0 and pixelTail gets a null drow, which it never uses.
  int dBytes = c.depth ? bytesPerPixel(c.depthFormat) : 0;
  std::uint32_t texels[kMaxTextureStages];
  for (int x = x0; x < x1; ++x) {
    float fx = float(x) - g.refX;
    // Affine primitives use q = 1 so the same helpers serve both.
    const float q = g.perspective ? perspectiveAt(g, fx, fy) : 1.0f;
    std::uint32_t diffuse, specular;
    if (g.perspective) colorsAt<true>(g, fx, fy, q, c.readsSpecular, diffuse, specular);
    else colorsAt<false>(g, fx, fy, q, c.readsSpecular, diffuse, specular);
    // A stage with no sampler (nothing bound or nothing read) sees white texels.
    for (int s = 0; s < c.stageCount; ++s)
      texels[s] = !c.samplers[s]                ? 0xFFFFFFFFU
                  : c.stages[s].projectBy >= 0 ? stageTexel<true>(c, s, *c.samplers[s], g, fx, fy, q)
                                               : stageTexel<false>(c, s, *c.samplers[s], g, fx, fy, q);
    // With no stages, the vertex diffuse colour is the pixel colour.
    std::uint32_t color = c.stageCount > 0
                              ? combineStages(c.stages, c.stageCount, diffuse, specular, c.tfactor, texels)
                              : diffuse;
    // Specular is added after the stages and before fog.
    if (c.specularAdd) color = addSpecular(color, specular);
    pixelTail(c, g, row, drow, dBytes, x, fx, fy, q, color, planeAt(g.z, fx, fy));
  }
}

// One pixel's tail for callers that made the colour themselves, with the same row and depth
// addressing as genericSpan.
void shadePixelTail(const PixelContext& c, const Gradients& g, int x, int y, float q, std::uint32_t color,
                    float z) {
  std::uint8_t* row = c.color + std::size_t(y) * c.colorPitch;
  std::uint8_t* drow = c.depth ? c.depth + std::size_t(y) * c.depthPitch : nullptr;
  const int dBytes = c.depth ? bytesPerPixel(c.depthFormat) : 0;
  pixelTail(c, g, row, drow, dBytes, x, float(x) - g.refX, float(y) - g.refY, q, color, z);
}

// ---- Fast paths (32-bit targets, no tests, full write mask) -------------------------

namespace {

// Source over destination on all four bytes, alpha included, as SrcAlpha and InvSrcAlpha with Add;
// an alpha of 255 returns the source unchanged.
inline std::uint32_t blendSrcAlpha(std::uint32_t src, std::uint32_t dst) {
  std::uint32_t a = src >> 24;
  if (a == 255) return src;
  std::uint32_t ia = 255 - a, out = 0;
  for (int sh = 0; sh < 32; sh += 8)
    out |= std::min<std::uint32_t>(mul255((src >> sh) & 255, a) + mul255((dst >> sh) & 255, ia), 255) << sh;
  return out;
}

// Vertex colour at a pixel, computed exactly as the general routine does.
inline std::uint32_t diffuseAt(const Gradients& g, float fx, float fy) {
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) out |= roundChannel(planeAt(g.diffuse[i], fx, fy)) << (8 * i);
  return out;
}

// Colours count as flat when the primitive is flat or none of the four diffuse planes slopes, so
// one colour serves every pixel.
inline bool flatColors(const Gradients& g) {
  if (g.flat) return true;
  for (int i = 0; i < 4; ++i)
    if (g.diffuse[i].dx != 0.0f || g.diffuse[i].dy != 0.0f) return false;
  return true;
}

inline std::uint32_t flatColor(const Gradients& g) {
  if (g.flat) return g.flatDiffuse;
  std::uint32_t c = 0;
  // With no slope every pixel's value is the plane's a, so rounding a matches diffuseAt
  // everywhere.
  for (int i = 0; i < 4; ++i) c |= roundChannel(g.diffuse[i].a) << (8 * i);
  return c;
}

template <bool Blend>
void untexturedSpan(const PixelContext& c, const Gradients& g, int y, int x0, int x1) {
  // Fast spans treat the target as 32-bit words, which fastShape requires before choosing them.
  std::uint32_t* p = reinterpret_cast<std::uint32_t*>(c.color + std::size_t(y) * c.colorPitch) + x0;
  std::uint32_t* end = p + (x1 - x0);
  // X8R8G8B8 targets get their top byte forced to 255 on every write.
  std::uint32_t xMask = c.colorFormat == Format::X8R8G8B8 ? 0xFF000000U : 0;
  if (flatColors(g)) {
    // alphaOr makes alpha opaque when stage 0's alpha resolves to white.
    std::uint32_t col = flatColor(g) | c.alphaOr;
    // An opaque colour needs no blend even with blending on, so the span is a plain fill.
    if (!Blend || (col >> 24) == 255) {
      std::fill(p, end, col | xMask);
    } else {
      c.kernels->blendColor(col, p, x1 - x0, xMask);
    }
    return;
  }
  float fy = float(y) - g.refY;
  for (int x = x0; p < end; ++p, ++x) {
    // The destination is read with xMask, so an X8R8G8B8 target blends against opaque alpha.
    std::uint32_t col = diffuseAt(g, float(x) - g.refX, fy) | c.alphaOr;
    *p = (Blend ? blendSrcAlpha(col, *p | xMask) : col) | xMask;
  }
}

// Textured spans of primitives with constant rhw: the texels of a run of up to kRun
// pixels are fetched, then shaded and blended by the row kernels.
template <bool Blend, bool Linear>
void texturedSpan(const PixelContext& c, const Gradients& g, int y, int x0, int x1) {
  // Runs of 64 pixels keep the texel and shade buffers small and on the stack.
  constexpr int kRun = 64;
  const SpanKernels& k = *c.kernels;
  const SamplerView& s = *c.samplers[0];
  // Only level 0 of face 0 is read; fastShape gives this routine only to 2D textures without
  // mipmaps or projection.
  const MipLevelView& l = s.level[0][0];
  const Plane& pu = g.tex[c.stages[0].texCoordIndex][0];
  const Plane& pv = g.tex[c.stages[0].texCoordIndex][1];
  const float fy = float(y) - g.refY;
  // planeAt sums a + dx * fx + dy * fy in this order; dy * fy is the row's share.
  const TexelRow coords{g.refX, pu.a, pu.dx, pu.dy * fy, pv.a, pv.dx, pv.dy * fy};
  const bool flat = flatColors(g);
  const std::uint32_t diffuse = flat ? flatColor(g) : 0;
  const Shading how{c.fastModulateColor, c.fastAlphaMode};
  std::uint32_t* row = reinterpret_cast<std::uint32_t*>(c.color + std::size_t(y) * c.colorPitch);
  const std::uint32_t xMask = c.colorFormat == Format::X8R8G8B8 ? 0xFF000000U : 0;
  std::uint32_t texels[kRun], shades[kRun];
  for (int xs = x0; xs < x1; xs += kRun) {
    const int n = std::min(kRun, x1 - xs);
    // Linear picks the bilinear fetch, otherwise the point one.
    k.texels[Linear](s, l, xs, n, coords, texels);
    if (flat) {
      k.shade[Blend](texels, diffuse, how, row + xs, n, xMask);
    } else {
      // Gouraud colours are worked out per pixel exactly as diffuseAt does, so the output matches
      // the general routine.
      for (int i = 0; i < n; ++i) shades[i] = diffuseAt(g, float(xs + i) - g.refX, fy);
      k.shadeEach[Blend](texels, shades, how, row + xs, n, xMask);
    }
  }
}

// Whole rows of a primitive with one vertex colour: one call into the kernels for many rows.
template <bool Blend, bool Linear>
void texturedRows(const PixelContext& c, const Gradients& g, int y, int rows, const int* x0, const int* x1) {
  // Sloped colours fall back to one span per row, skipping empty rows where x0 >= x1.
  if (!flatColors(g)) {
    for (int k = 0; k < rows; ++k)
      if (x0[k] < x1[k]) texturedSpan<Blend, Linear>(c, g, y + k, x0[k], x1[k]);
    return;
  }
  const Plane* tp = g.tex[c.stages[0].texCoordIndex];
  // One job describes the whole batch, and the kernel walks the rows itself.
  const TexturedRows job{c.samplers[0],
                         &c.samplers[0]->level[0][0],
                         g.refX,
                         g.refY,
                         {tp[0].a, tp[0].dx, tp[0].dy},
                         {tp[1].a, tp[1].dx, tp[1].dy},
                         flatColor(g),
                         Shading{c.fastModulateColor, c.fastAlphaMode},
                         c.color,
                         c.colorPitch,
                         c.colorFormat == Format::X8R8G8B8 ? 0xFF000000U : 0};
  c.kernels->rows[Linear][Blend](job, y, rows, x0, x1);
}

// Rows of a 3D triangle: the depth test first (a hidden pixel costs no shading), then the
// general routine's steps for what the shape allows. Alpha: whether the target keeps it
// (an X8R8G8B8 target stores opaque alpha whatever the colour's).
template <bool Textured, bool Perspective, bool Alpha>
void depthRowsOf(const PixelContext& c, const Gradients& g, int y, int rows, const int* x0, const int* x1) {
  // depthKeep masks the stored word's low byte so depth writes keep its stencil bits: 0xFF for
  // D24S8, 0x0F for D24X4S4, 0 for D24X8.
  const std::uint32_t keep = c.depthKeep;
  const std::uint32_t xMask = Alpha ? 0 : 0xFF000000U;
  const double depthMax = c.depthMax;
  const Cmp func = c.depthFunc;
  const bool depthWrite = c.depthWrite, specular = c.specularAdd, fog = c.fog;
  for (int k = 0; k < rows; ++k) {
    if (x0[k] >= x1[k]) continue;
    const int row = y + k;
    const float fy = float(row) - g.refY;
    auto* color = reinterpret_cast<std::uint32_t*>(c.color + std::size_t(row) * c.colorPitch);
    std::uint8_t* depth = c.depth + std::size_t(row) * c.depthPitch;
    for (int x = x0[k]; x < x1[k]; ++x) {
      const float fx = float(x) - g.refX;
      const float z = planeAt(g.z, fx, fy);
      // The same quantising as depthStencilTest, so both paths store the same depth.
      const std::uint32_t zi = std::uint32_t(std::clamp(double(z), 0.0, 1.0) * depthMax + 0.5);
      std::uint32_t stored;
      // Only 4-byte D24 words reach here, since shape3D takes only formats depthKeepOf knows;
      // depth is the high 24 bits.
      std::memcpy(&stored, depth + std::size_t(x) * 4, 4);
      // A hidden pixel is skipped before any colour interpolation or sampling.
      if (!compare(func, zi, stored >> 8)) continue;
      const float q = Perspective ? perspectiveAt(g, fx, fy) : 1.0f;
      std::uint32_t diffuse, spec;
      // Specular alpha is never read here, and diffuse alpha is left out when the target keeps
      // none.
      colorsAt<Perspective, false, Alpha>(g, fx, fy, q, specular, diffuse, spec);
      std::uint32_t out;
      // Projected stages never get this routine, so the texel is fetched without a divide.
      if constexpr (Textured)
        out = shadeTexel(stageTexel<false>(c, 0, *c.samplers[0], g, fx, fy, q), diffuse, c.fastModulateColor,
                         c.fastAlphaMode);
      else
        out = diffuse | c.alphaOr;
      if (specular) out = addSpecular(out, spec);
      if (fog) out = fogAt(c, g, fx, fy, q, out);
      // Depth is written only when it changed; the stencil byte is kept through depthKeep.
      if (depthWrite && zi != stored >> 8) {
        const std::uint32_t word = zi << 8 | (stored & keep);
        std::memcpy(depth + std::size_t(x) * 4, &word, 4);
      }
      color[x] = out | xMask;
    }
  }
}

template <bool Textured, bool Perspective>
void depthRows(const PixelContext& c, const Gradients& g, int y, int rows, const int* x0, const int* x1) {
  // The Alpha template flag follows the target format, so X8R8G8B8 writes skip the diffuse alpha
  // work.
  if (c.colorFormat == Format::X8R8G8B8) depthRowsOf<Textured, Perspective, false>(c, g, y, rows, x0, x1);
  else depthRowsOf<Textured, Perspective, true>(c, g, y, rows, x0, x1);
}

enum class ArgClass { Diffuse, White, Texture, Other };

// Only plain selectors are classified: the complement or alpha-replicate flags make an argument
// Other. Current is the diffuse colour only at stage 0, and a texture argument with nothing bound
// reads as white, as genericSpan's white texel does.
ArgClass classify(std::uint32_t arg, int stage, bool hasTexture) {
  if (arg & (kTaComplement | kTaAlphaReplicate)) return ArgClass::Other;
  switch (arg & kTaSelectMask) {
    case kTaDiffuse: return ArgClass::Diffuse;
    case kTaCurrent: return stage == 0 ? ArgClass::Diffuse : ArgClass::Other;
    case kTaTexture: return hasTexture ? ArgClass::Texture : ArgClass::White;
    default: return ArgClass::Other;
  }
}

// What an operation makes of two classified arguments, for the few shapes fast paths take.
enum class Result2 { Diffuse, White, Texture, TextureTimesDiffuse, Other };

// Modulate of texture and diffuse gives TextureTimesDiffuse, and Modulate of texture and white
// reduces to Texture; every other op or pairing is Other.
Result2 combineClass(TextureOp op, ArgClass a1, ArgClass a2) {
  auto single = [](ArgClass a) {
    return a == ArgClass::Diffuse ? Result2::Diffuse : a == ArgClass::White ? Result2::White
         : a == ArgClass::Texture ? Result2::Texture : Result2::Other;
  };
  if (op == TextureOp::SelectArg1) return single(a1);
  if (op == TextureOp::SelectArg2) return single(a2);
  if (op == TextureOp::Modulate) {
    if (a1 == ArgClass::White) return single(a2);
    if (a2 == ArgClass::White) return single(a1);
    if ((a1 == ArgClass::Texture && a2 == ArgClass::Diffuse) ||
        (a1 == ArgClass::Diffuse && a2 == ArgClass::Texture))
      return Result2::TextureTimesDiffuse;
  }
  return Result2::Other;
}

// What depth writes keep of the low byte of a 24-bit depth word (its stencil bits); -1 for
// depth formats the 3D routines do not take.
int depthKeepOf(Format f) {
  switch (f) {
    case Format::D24S8: return 0xFF;
    case Format::D24X4S4: return 0x0F;
    case Format::D24X8: return 0;
    default: return -1;
  }
}

// The 3D shapes: what they take beyond the 2D ones is depth, specular and vertex fog.
RoutineKey shape3D(PixelContext& c, const SamplerView* samplers) {
  const RoutineKey general{};
  const bool target32 = c.colorFormat == Format::A8R8G8B8 || c.colorFormat == Format::X8R8G8B8;
  const int keep = c.depth ? depthKeepOf(c.depthFormat) : -1;
  // Stencil, alpha test, blending, a partial write mask, table fog, more than one stage, a
  // non-32-bit target or a depth format without a keep mask all send the draw to the general
  // routine.
  if (!target32 || !c.depthTest || keep < 0 || c.stencil || c.alphaTest || c.blend || c.writeMask != 0xF ||
      c.tableFog || c.stageCount > 1)
    return general;
  // depthKeep is stored only once the depth shape is all but certain; the later general returns
  // leave it unused.
  c.depthKeep = std::uint32_t(keep);
  if (c.stageCount == 0) {
    c.alphaOr = 0;
    // With no stages the vertex colour is written as it is, alpha from the vertices.
    return RoutineKey{RoutineShape::Gouraud3D, false, false};
  }
  const StageSetup& s0 = c.stages[0];
  const bool tex = c.samplers[0] != nullptr;
  const Result2 rgb = combineClass(s0.colorOp, classify(s0.colorArg[1], 0, tex), classify(s0.colorArg[2], 0, tex));
  const Result2 alpha = s0.alphaOp == TextureOp::Disable
                            ? Result2::Diffuse
                            : combineClass(s0.alphaOp, classify(s0.alphaArg[1], 0, tex), classify(s0.alphaArg[2], 0, tex));
  // A stage 0 that only passes diffuse through needs no texture; a white alpha becomes the opaque
  // alphaOr.
  if (rgb == Result2::Diffuse && (alpha == Result2::Diffuse || alpha == Result2::White)) {
    c.alphaOr = alpha == Result2::White ? 0xFF000000U : 0;
    return RoutineKey{RoutineShape::Gouraud3D, false, false};
  }
  // The textured depth shape needs a bound 2D texture without projection.
  if (!tex || samplers[0].cube || s0.projectBy >= 0) return general;
  if (rgb != Result2::Texture && rgb != Result2::TextureTimesDiffuse) return general;
  if (alpha != Result2::Texture && alpha != Result2::TextureTimesDiffuse && alpha != Result2::Diffuse) return general;
  c.fastModulateColor = rgb == Result2::TextureTimesDiffuse;
  // fastAlphaMode follows shadeTexel: 0 texel alpha, 1 texel times diffuse, 2 diffuse.
  c.fastAlphaMode = alpha == Result2::Texture ? 0 : alpha == Result2::TextureTimesDiffuse ? 1 : 2;
  return RoutineKey{RoutineShape::Textured3D, false, false};
}

// The fast routine the state allows, and the facts it needs; the general shape when none.
// copy is set to the texel-copy shape when the state has the textured shape but for an
// alpha test, which that copy applies itself.
RoutineKey fastShape(PixelContext& c, const SamplerView* samplers, RoutineKey& copy) {
  const RoutineKey general{};
  // copy starts as the general key and becomes the texel-copy key only on the textured path below.
  copy = general;
  // Depth-tested draws take only the 3D shapes.
  if (c.depthTest) return shape3D(c, samplers);
  bool target32 = c.colorFormat == Format::A8R8G8B8 || c.colorFormat == Format::X8R8G8B8;
  // Blending is plain only for source alpha over inverse source alpha with Add and no separate
  // alpha, the one mix blendSrcAlpha and the blend kernels perform.
  bool plainBlend = !c.blend || (c.srcBlend == Blend::SrcAlpha && c.destBlend == Blend::InvSrcAlpha &&
                                 c.blendOp == BlendOp::Add && !c.separateAlpha);
  bool simple = target32 && !c.depthTest && !c.stencil && !c.fog &&
                !c.specularAdd && c.writeMask == 0xF && plainBlend && c.stageCount <= 1;
  if (!simple) return general;
  if (c.stageCount == 0) {
    c.alphaOr = 0;
    // No fill routine does an alpha test, so a draw with one goes general.
    return c.alphaTest ? general : RoutineKey{RoutineShape::Fill, c.blend, false};
  }
  const StageSetup& s0 = c.stages[0];
  bool tex = c.samplers[0] != nullptr;
  Result2 rgb = combineClass(s0.colorOp, classify(s0.colorArg[1], 0, tex), classify(s0.colorArg[2], 0, tex));
  Result2 alpha = s0.alphaOp == TextureOp::Disable
                      ? Result2::Diffuse
                      : combineClass(s0.alphaOp, classify(s0.alphaArg[1], 0, tex), classify(s0.alphaArg[2], 0, tex));
  if (rgb == Result2::Diffuse && (alpha == Result2::Diffuse || alpha == Result2::White)) {
    c.alphaOr = alpha == Result2::White ? 0xFF000000U : 0;
    return c.alphaTest ? general : RoutineKey{RoutineShape::Fill, c.blend, false};
  }
  if (!tex) return general;
  const SamplerView& sv = samplers[0];
  bool linear = sv.magFilter == TextureFilter::Linear && sv.minFilter == TextureFilter::Linear;
  bool point = sv.magFilter == TextureFilter::Point && sv.minFilter == TextureFilter::Point;
  // Only U and V must wrap or clamp.
  bool addressOk = [&](TextureAddress a) { return a == TextureAddress::Wrap || a == TextureAddress::Clamp; }(sv.addressU) &&
                   (sv.addressV == TextureAddress::Wrap || sv.addressV == TextureAddress::Clamp);
  // No mip filter or a single level means level 0 is the only one read.
  bool noMip = sv.mipFilter == TextureFilter::None || sv.levels == 1;
  // Magnification and minification must agree on point or linear; cube maps, a max mip level, an
  // LOD bias or a projected stage send the draw to the general routine.
  if (sv.cube || !(linear || point) || !addressOk || !noMip || sv.maxMipLevel != 0 || sv.lodBias != 0.0f ||
      s0.projectBy >= 0)
    return general;
  if (rgb != Result2::Texture && rgb != Result2::TextureTimesDiffuse) return general;
  if (alpha != Result2::Texture && alpha != Result2::TextureTimesDiffuse && alpha != Result2::Diffuse) return general;
  c.fastModulateColor = rgb == Result2::TextureTimesDiffuse;
  c.fastAlphaMode = alpha == Result2::Texture ? 0 : alpha == Result2::TextureTimesDiffuse ? 1 : 2;
  // copy is recorded even when the alpha test rules out the textured shape, so the texel-copy
  // routine, which applies the test itself, stays available.
  copy = RoutineKey{RoutineShape::TexelCopy, c.blend, false};
  return c.alphaTest ? general : RoutineKey{RoutineShape::Textured, c.blend, linear};
}

// The routines. Every fast row is checked byte for byte against the general one by the
// test that iterates this table; a new fast path is a new row.
constexpr PixelRoutine kRoutines[] = {
    {{RoutineShape::General, false, false}, "general", genericSpan, genericSpan, nullptr},
    {{RoutineShape::Fill, false, false}, "fill", genericSpan, untexturedSpan<false>, nullptr},
    {{RoutineShape::Fill, true, false}, "fill-blend", genericSpan, untexturedSpan<true>, nullptr},
    {{RoutineShape::Textured, false, false}, "textured-point", genericSpan, texturedSpan<false, false>,
     texturedRows<false, false>},
    {{RoutineShape::Textured, true, false}, "textured-point-blend", genericSpan, texturedSpan<true, false>,
     texturedRows<true, false>},
    {{RoutineShape::Textured, false, true}, "textured-linear", genericSpan, texturedSpan<false, true>,
     texturedRows<false, true>},
    {{RoutineShape::Textured, true, true}, "textured-linear-blend", genericSpan, texturedSpan<true, true>,
     texturedRows<true, true>},
    {{RoutineShape::Gouraud3D, false, false}, "gouraud-depth", genericSpan, genericSpan, depthRows<false, false>,
     depthRows<false, true>},
    {{RoutineShape::Textured3D, false, false}, "textured-depth", genericSpan, genericSpan, depthRows<true, false>,
     depthRows<true, true>},
    {{RoutineShape::TexelCopy, false, false}, "texel-copy", genericSpan, texelCopySpan<false>,
     texelCopyRows<false>},
    {{RoutineShape::TexelCopy, true, false}, "texel-copy-blend", genericSpan, texelCopySpan<true>,
     texelCopyRows<true>},
};

}  // namespace

// The table must fit the counters that RoutineCounts sizes with kMaxRoutines.
static_assert(std::size(kRoutines) <= RoutineCounts::kMaxRoutines);

std::span<const PixelRoutine> pixelRoutines() { return kRoutines; }

void preparePixelContext(const DeviceState& st, Surface* target, Surface* depthStencil,
                         const SamplerView* samplers, const TexCoordRouting& routing, bool forceGeneric,
                         PixelContext& c) {
  using R = RenderState;
  c.colorTarget = target;
  c.color = target->data();
  c.colorPitch = target->pitch();
  c.colorFormat = target->format();
  c.colorBytes = bytesPerPixel(c.colorFormat);
  c.depth = depthStencil ? depthStencil->data() : nullptr;
  c.depthPitch = depthStencil ? depthStencil->pitch() : 0;
  c.depthFormat = depthStencil ? depthStencil->format() : Format::Unknown;
  bool haveDepth = c.depth != nullptr;
  // The depth test needs both ZEnable and a depth surface; depthWrite is read regardless but only
  // acts under the test.
  c.depthTest = haveDepth && st.rs(R::ZEnable) != 0;
  c.depthWrite = st.rs(R::ZWriteEnable) != 0;
  c.depthFunc = Cmp(st.rs(R::ZFunc));
  // Without a depth surface the format is Unknown and depthMax takes the 24-bit value, which then
  // goes unused.
  switch (c.depthFormat) {
    case Format::D16: case Format::D16Lockable: c.depthMax = 65535.0; break;
    case Format::D15S1: c.depthMax = 32767.0; break;
    case Format::D32: c.depthMax = 4294967295.0; break;
    default: c.depthMax = 16777215.0; break;
  }
  int sbits = haveDepth ? stencilBits(c.depthFormat) : 0;
  c.stencil = sbits > 0 && st.rs(R::StencilEnable) != 0;
  // Eight stencil bits give stencilMax 255; with none it is 0 and the stencil stays off.
  c.stencilMax = (1u << sbits) - 1;
  c.twoSided = st.rs(R::TwoSidedStencilMode) != 0;
  c.stencilFunc[0] = Cmp(st.rs(R::StencilFunc));
  c.stencilFail[0] = StencilOp(st.rs(R::StencilFail));
  c.stencilZFail[0] = StencilOp(st.rs(R::StencilZFail));
  c.stencilPass[0] = StencilOp(st.rs(R::StencilPass));
  c.stencilFunc[1] = Cmp(st.rs(R::CcwStencilFunc));
  c.stencilFail[1] = StencilOp(st.rs(R::CcwStencilFail));
  c.stencilZFail[1] = StencilOp(st.rs(R::CcwStencilZFail));
  c.stencilPass[1] = StencilOp(st.rs(R::CcwStencilPass));
  c.stencilRef = st.rs(R::StencilRef);
  c.stencilMask = st.rs(R::StencilMask);
  c.stencilWriteMask = st.rs(R::StencilWriteMask);
  c.alphaTest = st.rs(R::AlphaTestEnable) != 0;
  c.alphaFunc = Cmp(st.rs(R::AlphaFunc));
  // Only the low byte of AlphaRef is compared, against the colour's alpha byte.
  c.alphaRef = st.rs(R::AlphaRef) & 255;
  c.blend = st.rs(R::AlphaBlendEnable) != 0;
  c.separateAlpha = st.rs(R::SeparateAlphaBlendEnable) != 0;
  c.srcBlend = Blend(st.rs(R::SrcBlend));
  c.destBlend = Blend(st.rs(R::DestBlend));
  c.srcBlendAlpha = Blend(st.rs(R::SrcBlendAlpha));
  c.destBlendAlpha = Blend(st.rs(R::DestBlendAlpha));
  c.blendOp = BlendOp(st.rs(R::BlendOp));
  c.blendOpAlpha = BlendOp(st.rs(R::BlendOpAlpha));
  c.blendFactor = st.rs(R::BlendFactor);
  c.writeMask = st.rs(R::ColorWriteEnable) & 0xF;
  c.specularAdd = st.rs(R::SpecularEnable) != 0;
  c.fog = st.rs(R::FogEnable) != 0;
  c.fogMode = FogMode(st.rs(R::FogTableMode));
  // Any FogTableMode but None selects table fog; otherwise the interpolated vertex fog factor is
  // used.
  c.tableFog = c.fogMode != FogMode::None;
  c.fogStart = st.rsFloat(R::FogStart);
  c.fogEnd = st.rsFloat(R::FogEnd);
  c.fogDensity = st.rsFloat(R::FogDensity);
  c.fogColor = st.rs(R::FogColor);
  c.tfactor = st.rs(R::TextureFactor);
  // The count prepareStages returns bounds every per-stage loop below.
  c.stageCount = prepareStages(st, c.stages);
  c.texSetMask = 0;
  c.texComponents = 2;
  // Specular is interpolated when it is added after the stages or when any stage argument selects
  // it.
  c.readsSpecular = c.specularAdd;
  for (int s = 0; s < c.stageCount; ++s) {
    StageSetup& stage = c.stages[s];
    stage.texCoordIndex = routing.stage[s].slot;
    stage.projectBy = routing.stage[s].projectBy;
    for (const std::uint32_t* args : {stage.colorArg, stage.alphaArg})
      for (int a = 0; a < 3; ++a) c.readsSpecular = c.readsSpecular || (args[a] & kTaSelectMask) == kTaSpecular;
  }
  for (int s = 0; s < c.stageCount; ++s) {
    // A sampler is used only when the stage reads a texture and its view is bound; otherwise it
    // stays null and the stage sees white texels.
    bool reads = stageReadsTexture(c.stages[s]) && samplers[s].bound;
    c.samplers[s] = reads ? &samplers[s] : nullptr;
    c.needLod[s] = false;
    if (reads) {
      const SamplerView& sv = samplers[s];
      // texSetMask and texComponents record which coordinate sets and how many components must be
      // interpolated: 2 by default, 3 for cube maps, routing.components for projected stages.
      c.texSetMask |= 1u << c.stages[s].texCoordIndex;
      if (sv.cube) c.texComponents = std::max(c.texComponents, 3);
      if (c.stages[s].projectBy >= 0) c.texComponents = std::max(c.texComponents, routing.components);
      // Level of detail is worked out only when it can change the result: mipmapping over more
      // than one level, or magnification and minification filters that differ.
      c.needLod[s] = (sv.mipFilter != TextureFilter::None && sv.levels > 1) ||
                     sv.magFilter != sv.minFilter;
    }
  }

  c.kernels = &spanKernels();
  RoutineKey copy{};
  const RoutineKey key = forceGeneric ? RoutineKey{} : fastShape(c, samplers, copy);
  const std::span<const PixelRoutine> routines = pixelRoutines();
  c.routine = 0;
  c.copyRoutine = 0;
  // Keys are matched by a scan; no match leaves routine 0, the general row, and copyRoutine 0
  // means no copy rows.
  for (std::size_t i = 0; i < routines.size(); ++i) {
    if (routines[i].key == key) c.routine = int(i);
    if (copy.shape == RoutineShape::TexelCopy && routines[i].key == copy) c.copyRoutine = int(i);
  }
  const PixelRoutine& r = routines[std::size_t(c.routine)];
  c.span = r.span;
  c.affineSpan = r.affineSpan;
  c.affineRows = r.affineRows;
  c.rows = r.rows;
  c.copyRows = c.copyRoutine ? routines[std::size_t(c.copyRoutine)].affineRows : nullptr;
}

void shadeRows(const PixelContext& c, const Gradients& g, int y, int rows, const int* x0, const int* x1) {
  // A batched row function is used when the routine has one for this kind of primitive; otherwise
  // spans run one row at a time, skipping empty rows.
  if (RowsFn batch = g.perspective ? c.rows : c.affineRows) {
    batch(c, g, y, rows, x0, x1);
    return;
  }
  const SpanFn span = g.perspective ? c.span : c.affineSpan;
  for (int k = 0; k < rows; ++k)
    if (x0[k] < x1[k]) span(c, g, y + k, x0[k], x1[k]);
}

}  // namespace vexlor::platform::gpu::soft
