// Texture sampling: address modes, point and linear filters, mip selection from the
// screen-space derivatives, cube faces. Everything reads 0xAARRGGBB texels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gpu/soft/device_state.h"
#include "platform/gpu/resources.h"

namespace vexlor::platform::gpu::soft {

struct MipLevelView {
  const std::uint32_t* texels = nullptr;
  int pitch = 0;  // in texels
  int width = 0, height = 0;
};

constexpr int kMaxMipLevels = 15;

struct SamplerView {
  bool bound = false;
  bool cube = false;
  bool decodes = false;  // texels come from a decoded copy, which changes with the texture
  int levels = 0;
  MipLevelView level[6][kMaxMipLevels];  // [face][level]; face 0 only for plain textures
  std::uint32_t alphaOr = 0;  // formats without alpha read opaque
  TextureAddress addressU = TextureAddress::Wrap, addressV = TextureAddress::Wrap;
  std::uint32_t border = 0;
  TextureFilter magFilter = TextureFilter::Point, minFilter = TextureFilter::Point,
                mipFilter = TextureFilter::None;
  float lodBias = 0;
  int maxMipLevel = 0;
  // The level and filter choice worked out from the squared step without a logarithm
  // (see levelFromSquaredStep): the squared steps at which the choice changes, each as a
  // band [below, above] wide enough to hold the rounding of the logarithm's route. Inside
  // a band the choice is left to that route itself, so both give the same texel.
  bool quickLevels = false;
  float magBelow = 0, magAbove = 0;  // around the switch from the mag to the min filter
  int levelSteps = 0;                // bands for levels 1 .. levelSteps
  float levelBelow[kMaxMipLevels] = {}, levelAbove[kMaxMipLevels] = {};
};

// The per-texel steps, shared with the fast pixel routines so both give the same bytes.
namespace sampling {

// Maps a texel index into the level; -1 means the border colour.
inline int address(TextureAddress mode, int i, int n) {
  if (i >= 0 && i < n) return i;
  switch (mode) {
    case TextureAddress::Wrap: {
      int m = i % n;
      return m < 0 ? m + n : m;
    }
    case TextureAddress::Mirror: {
      int p = 2 * n;
      int m = i % p;
      if (m < 0) m += p;
      return m < n ? m : p - 1 - m;
    }
    case TextureAddress::MirrorOnce: {
      int m = i < 0 ? -i - 1 : i;
      return std::min(m, n - 1);
    }
    case TextureAddress::Border: return -1;
    case TextureAddress::Clamp:
    default: return std::clamp(i, 0, n - 1);
  }
}

inline std::uint32_t texel(const SamplerView& s, const MipLevelView& l, int x, int y) {
  int ax = address(s.addressU, x, l.width);
  int ay = address(s.addressV, y, l.height);
  if (ax < 0 || ay < 0) return s.border;
  return l.texels[std::size_t(ay) * l.pitch + ax] | s.alphaOr;
}

// Bilinear with 8-bit weights; a weight of 0 returns the texel unchanged. Each channel is
// (sum of c * wx * wy + 2^15) >> 16, worked out as the rows across first (a row's sum is at
// most 255 * 256, so 16 bits hold it) and then down in 32 bits: integer work, the same
// bytes in any order.
inline std::uint32_t bilinear(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01,
                              std::uint32_t c11, std::uint32_t fx, std::uint32_t fy) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wx = _mm_set_epi16(short(fx), short(fx), short(fx), short(fx), short(256 - fx), short(256 - fx),
                                   short(256 - fx), short(256 - fx));
  __m128i top = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(c10), int(c00)), zero), wx);
  __m128i bottom = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(c11), int(c01)), zero), wx);
  top = _mm_add_epi16(top, _mm_srli_si128(top, 8));
  bottom = _mm_add_epi16(bottom, _mm_srli_si128(bottom, 8));
  const __m128i wTop = _mm_set1_epi16(short(256 - fy)), wBottom = _mm_set1_epi16(short(fy));
  const __m128i a = _mm_unpacklo_epi16(_mm_mullo_epi16(top, wTop), _mm_mulhi_epu16(top, wTop));
  const __m128i b = _mm_unpacklo_epi16(_mm_mullo_epi16(bottom, wBottom), _mm_mulhi_epu16(bottom, wBottom));
  __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(a, b), _mm_set1_epi32(32768)), 16);
  sum = _mm_packs_epi32(sum, zero);
  return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
  const std::uint64_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy,
                      w11 = fx * fy;
  // Two channels at a time, 32 bits apart: a channel's sum stays below 2^24, so the lanes
  // never touch and each rounds as alone.
  auto lanes = [](std::uint32_t c, int sh) {
    return std::uint64_t((c >> sh) & 255) | std::uint64_t((c >> (sh + 16)) & 255) << 32;
  };
  std::uint32_t out = 0;
  for (int sh = 0; sh < 16; sh += 8) {
    const std::uint64_t v =
        (lanes(c00, sh) * w00 + lanes(c10, sh) * w10 + lanes(c01, sh) * w01 + lanes(c11, sh) * w11 +
         (std::uint64_t(32768) << 32 | 32768)) >> 16;
    out |= std::uint32_t(v & 255) << sh | std::uint32_t(v >> 32 & 255) << (sh + 16);
  }
  return out;
#endif
}

// floor(p) as an int, with p held to +-1e8 so the index stays in range however far a
// coordinate runs; NaN counts as -1e8. Integer work only, so the per-pixel loops need no
// library call.
inline int floorIndex(float p) {
  if (!(p > -1e8f)) return -100000000;
  if (p >= 1e8f) return 100000000;
  const int i = int(p);
  return float(i) > p ? i - 1 : i;
}

inline std::uint32_t pointTexel(const SamplerView& s, const MipLevelView& l, float u, float v) {
  const int x = floorIndex(u * float(l.width)), y = floorIndex(v * float(l.height));
  if (unsigned(x) < unsigned(l.width) && unsigned(y) < unsigned(l.height))
    return l.texels[std::size_t(y) * std::size_t(l.pitch) + unsigned(x)] | s.alphaOr;
  return texel(s, l, x, y);
}

// The bilinear texel at (u, v); inlined where the rows read texels.
[[gnu::always_inline]] inline std::uint32_t linearTexel(const SamplerView& s, const MipLevelView& l, float u,
                                                        float v) {
  auto held = [](float t) { return t > -1e8f ? std::min(t, 1e8f) : -1e8f; };
  const float tx = held(u * float(l.width) - 0.5f), ty = held(v * float(l.height) - 0.5f);
  int x = floorIndex(tx), y = floorIndex(ty);
  const float flx = float(x), fly = float(y);
  std::uint32_t fx = std::uint32_t((tx - flx) * 256.0f + 0.5f);
  std::uint32_t fy = std::uint32_t((ty - fly) * 256.0f + 0.5f);
  if (fx >= 256) { fx = 0; ++x; }
  if (fy >= 256) { fy = 0; ++y; }
  if (unsigned(x) < unsigned(l.width - 1) && unsigned(y) < unsigned(l.height - 1)) {
    const std::uint32_t* r0 = l.texels + std::size_t(y) * std::size_t(l.pitch) + unsigned(x);
    const std::uint32_t* r1 = r0 + l.pitch;
    const std::uint32_t a = s.alphaOr;
    return bilinear(r0[0] | a, r0[1] | a, r1[0] | a, r1[1] | a, fx, fy);
  }
  return bilinear(texel(s, l, x, y), texel(s, l, x + 1, y), texel(s, l, x, y + 1),
                  texel(s, l, x + 1, y + 1), fx, fy);
}

inline std::uint32_t sampleLevel(const SamplerView& s, const MipLevelView& l, float u, float v,
                          TextureFilter filter) {
  if (filter == TextureFilter::Point || filter == TextureFilter::None) return pointTexel(s, l, u, v);
  return linearTexel(s, l, u, v);
}

}  // namespace sampling

// Prepares a sampler from a texture and its sampler states (decodes levels that changed).
void prepareSampler(Texture* texture, const DeviceState& state, int sampler, SamplerView& out);

// Works out the level bands of a sampler whose levels, filters and bias are set
// (prepareSampler does it).
void prepareLevelBands(SamplerView& view);

// Points a prepared sampler at its texture's texels again, decoding levels that changed
// since (a sampler that reads the texture in place needs nothing).
void refreshSamplerTexels(Texture* texture, SamplerView& view);

// lod: log2 of texels per pixel at level 0 (ignored without mip filtering unless > 0 for
// the min/mag choice).
std::uint32_t sample2d(const SamplerView& s, float u, float v, float lod);
std::uint32_t sampleCube(const SamplerView& s, float x, float y, float z, float lod);

// The longer of the two screen steps in level-0 texels, squared, from the derivatives of
// u and v (in normalized coordinates).
inline float squaredStep(const SamplerView& s, float dudx, float dvdx, float dudy, float dvdy) {
  const float w = float(s.level[0][0].width), h = float(s.level[0][0].height);
  const float x2 = (dudx * w) * (dudx * w) + (dvdx * h) * (dvdx * h);
  const float y2 = (dudy * w) * (dudy * w) + (dvdy * h) * (dvdy * h);
  return std::max(x2, y2);
}

// Level of detail from the derivatives of u and v (in normalized coordinates).
float computeLod(const SamplerView& s, float dudx, float dvdx, float dudy, float dvdy);

// A plain texture sampled with the level of detail of a squared step (as squaredStep gives
// it): the same texel as sample2d(s, u, v, computeLod(...)), with the level mostly chosen by
// comparing the step against the sampler's bands instead of taking its logarithm.
// sample2d with the level of detail of a squared step, through the logarithm.
std::uint32_t sample2dByLogarithm(const SamplerView& s, float u, float v, float rho2);

inline std::uint32_t sample2dAtStep(const SamplerView& s, float u, float v, float rho2) {
  // Steps that are no positive finite number, and steps inside a band, take the logarithm.
  if (!s.quickLevels || !(rho2 > 0.0f) || !(rho2 <= std::numeric_limits<float>::max()))
    return sample2dByLogarithm(s, u, v, rho2);
  TextureFilter filter = s.minFilter;
  if (s.magFilter != s.minFilter) {
    if (rho2 >= s.magBelow && rho2 <= s.magAbove) return sample2dByLogarithm(s, u, v, rho2);
    if (rho2 < s.magBelow) filter = s.magFilter;
  }
  // The level is the number of bands the step lies above, at least maxMipLevel. Below the
  // mag switch that number is 0 (the first band lies half a level above the switch), as
  // the magnified texel is read from maxMipLevel.
  int k = 0;
  while (k < s.levelSteps && rho2 > s.levelAbove[k]) ++k;
  if (k < s.levelSteps && rho2 >= s.levelBelow[k]) return sample2dByLogarithm(s, u, v, rho2);
  if (!std::isfinite(u) || !std::isfinite(v)) u = v = 0.0f;
  const MipLevelView& l = s.level[0][std::max(k, s.maxMipLevel)];
  return filter == TextureFilter::Point || filter == TextureFilter::None ? sampling::pointTexel(s, l, u, v)
                                                                        : sampling::linearTexel(s, l, u, v);
}

}  // namespace vexlor::platform::gpu::soft
