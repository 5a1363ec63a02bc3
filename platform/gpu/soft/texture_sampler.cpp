#include "platform/gpu/soft/texture_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace vexlor::platform::gpu::soft::sampling;

namespace vexlor::platform::gpu::soft {

void refreshSamplerTexels(Texture* texture, SamplerView& out) {
  const int faces = out.cube ? 6 : 1;
  for (int f = 0; f < faces; ++f) {
    for (int l = 0; l < out.levels; ++l) {
      Surface& s = texture->surface(std::uint32_t(f), std::uint32_t(l));
      MipLevelView& v = out.level[f][l];
      v.texels = s.decoded();
      v.pitch = s.directSampling() ? int(s.pitch() / 4) : int(s.width());
      v.width = int(s.width());
      v.height = int(s.height());
    }
  }
}

// The bands of SamplerView::quickLevels. With a level of detail L = log2(step) + bias the
// choice changes where L crosses 0 (mag to min filter) and, with point mips, k - 1/2 for
// level k: at a squared step of 2^(2 (k - 1/2 - bias)). Away from those by a factor
// 1 +- 2^-10 (7e-4 in L), the logarithm's rounding (a few 1e-5 in L for any finite step
// and a bias held to +-16) cannot move the choice, so a comparison gives it.
void prepareLevelBands(SamplerView& out) {
  out.quickLevels = false;
  const bool pointMips = out.mipFilter == TextureFilter::None || out.mipFilter == TextureFilter::Point;
  if (out.cube || out.levels < 1 || !pointMips || !(std::fabs(out.lodBias) <= 16.0f))
    return;
  constexpr double kBand = 1.0 / 1024.0;
  auto band = [&](double exponent, float& below, float& above) {
    const double t = std::exp2(exponent);
    below = float(t * (1.0 - kBand));
    above = float(t * (1.0 + kBand));
  };
  band(-2.0 * double(out.lodBias), out.magBelow, out.magAbove);
  out.levelSteps = (out.mipFilter == TextureFilter::None || out.levels <= 1) ? 0 : out.levels - 1;
  for (int k = 1; k <= out.levelSteps; ++k)
    band(2.0 * (double(k) - 0.5 - double(out.lodBias)), out.levelBelow[k - 1], out.levelAbove[k - 1]);
  out.quickLevels = true;
}

void prepareSampler(Texture* texture, const DeviceState& state, int sampler, SamplerView& out) {
  out.bound = texture != nullptr;
  out.quickLevels = false;
  if (!texture) return;
  out.cube = texture->isCube();
  out.levels = int(std::min<std::uint32_t>(texture->levelCount(), kMaxMipLevels));
  out.decodes = !texture->surface(0, 0).directSampling();
  refreshSamplerTexels(texture, out);
  Format fmt = texture->format();
  out.alphaOr = (fmt == Format::X8R8G8B8) ? 0xFF000000U : 0;
  auto ss = [&](SamplerState s) { return state.ss(sampler, s); };
  out.addressU = TextureAddress(ss(SamplerState::AddressU));
  out.addressV = TextureAddress(ss(SamplerState::AddressV));
  if (out.cube) out.addressU = out.addressV = TextureAddress::Clamp;
  out.border = ss(SamplerState::BorderColor);
  out.magFilter = TextureFilter(ss(SamplerState::MagFilter));
  out.minFilter = TextureFilter(ss(SamplerState::MinFilter));
  out.mipFilter = TextureFilter(ss(SamplerState::MipFilter));
  out.lodBias = bitsFloat(ss(SamplerState::MipMapLodBias));
  // A program's bias that is no finite number is none (a NaN level would index no level).
  if (!std::isfinite(out.lodBias)) out.lodBias = 0.0f;
  out.maxMipLevel = int(std::min<std::uint32_t>(ss(SamplerState::MaxMipLevel), std::uint32_t(out.levels - 1)));
  prepareLevelBands(out);
}

namespace {

inline std::uint32_t lerpColor(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  std::uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    std::uint32_t v = ((a >> sh) & 255) * (256 - f) + ((b >> sh) & 255) * f;
    out |= ((v + 128) >> 8) << sh;
  }
  return out;
}

std::uint32_t sampleFace(const SamplerView& s, int face, float u, float v, float lod) {
  lod += s.lodBias;
  if (!(lod > 0.0f) || s.mipFilter == TextureFilter::None || s.levels <= 1) {
    TextureFilter f = lod <= 0.0f ? s.magFilter : s.minFilter;
    return sampleLevel(s, s.level[face][s.maxMipLevel], u, v, f);
  }
  float maxLevel = float(s.levels - 1);
  // l is at least 0 here (and no NaN), so truncating floors.
  float l = std::clamp(lod, float(s.maxMipLevel), maxLevel);
  if (s.mipFilter == TextureFilter::Point) {
    int li = int(l + 0.5f);
    return sampleLevel(s, s.level[face][li], u, v, s.minFilter);
  }
  int l0 = int(l);
  int l1 = std::min(l0 + 1, s.levels - 1);
  std::uint32_t f = std::uint32_t((l - float(l0)) * 256.0f + 0.5f);
  std::uint32_t a = sampleLevel(s, s.level[face][l0], u, v, s.minFilter);
  if (f == 0 || l1 == l0) return a;
  std::uint32_t b = sampleLevel(s, s.level[face][l1], u, v, s.minFilter);
  return lerpColor(a, b, std::min<std::uint32_t>(f, 256));
}

}  // namespace

std::uint32_t sample2d(const SamplerView& s, float u, float v, float lod) {
  if (!std::isfinite(u) || !std::isfinite(v)) u = v = 0.0f;
  return sampleFace(s, 0, u, v, lod);
}

std::uint32_t sampleCube(const SamplerView& s, float x, float y, float z, float lod) {
  float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  int face;
  float sc, tc, ma;
  if (ax >= ay && ax >= az) {
    face = x >= 0 ? 0 : 1; ma = ax; sc = x >= 0 ? -z : z; tc = -y;
  } else if (ay >= az) {
    face = y >= 0 ? 2 : 3; ma = ay; sc = x; tc = y >= 0 ? z : -z;
  } else {
    face = z >= 0 ? 4 : 5; ma = az; sc = z >= 0 ? x : -x; tc = -y;
  }
  if (!(ma > 0.0f) || !std::isfinite(ma)) return sampleFace(s, 0, 0.5f, 0.5f, lod);
  return sampleFace(s, face, (sc / ma + 1.0f) * 0.5f, (tc / ma + 1.0f) * 0.5f, lod);
}

namespace {

// log2 of the longer of the two steps, from its square: no square root per pixel.
inline float lodOfSquaredStep(float rho2) { return rho2 > 0.0f ? 0.5f * std::log2(rho2) : -16.0f; }

}  // namespace

float computeLod(const SamplerView& s, float dudx, float dvdx, float dudy, float dvdy) {
  if (!s.bound || s.levels == 0) return 0.0f;
  return lodOfSquaredStep(squaredStep(s, dudx, dvdx, dudy, dvdy));
}

std::uint32_t sample2dByLogarithm(const SamplerView& s, float u, float v, float rho2) {
  return sample2d(s, u, v, !s.bound || s.levels == 0 ? 0.0f : lodOfSquaredStep(rho2));
}

}  // namespace vexlor::platform::gpu::soft
