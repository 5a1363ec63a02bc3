// The row kernels, written once for N pixels per step with the compiler's vector types.
// Included by span_kernels.cpp (N = 4, the portable set) and span_kernels_avx2.cpp
// (N = 8, built for AVX2). Everything here has internal linkage, so code built for one
// instruction set can never stand in for the other's; for the same reason it calls no
// inline library function.
//
// A pixel is handled as two 16-bit pairs: blue and red (p & 0x00FF00FF) and green and
// alpha ((p >> 8) & 0x00FF00FF), so one 16-bit multiply serves two channels.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/span_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vexlor::platform::gpu::soft {
namespace {

template <int N>
struct Lanes;

#define VEXLOR_LANES(n)                                                        \
  template <>                                                                  \
  struct Lanes<n> {                                                            \
    typedef std::uint32_t U __attribute__((vector_size(n * 4)));               \
    typedef std::int32_t I __attribute__((vector_size(n * 4)));                \
    typedef float F __attribute__((vector_size(n * 4)));                       \
    typedef std::uint16_t H __attribute__((vector_size(n * 4)));               \
  };
VEXLOR_LANES(4)
VEXLOR_LANES(8)
#undef VEXLOR_LANES

template <int N>
struct Kernels {
  using U = typename Lanes<N>::U;
  using I = typename Lanes<N>::I;
  using F = typename Lanes<N>::F;
  using H = typename Lanes<N>::H;

  template <class V, class S>
  static V splat(S s) {
    return V{} + s;
  }
  static I iota() {
    if constexpr (N == 4) return I{0, 1, 2, 3};
    else return I{0, 1, 2, 3, 4, 5, 6, 7};
  }

  // ---- Memory ----------------------------------------------------------------------

  static U load(const std::uint32_t* p) {
    U v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(std::uint32_t* p, U v) { __builtin_memcpy(p, &v, sizeof v); }
  // The first `count` pixels only (0 < count < N); the other lanes read 0.
  static U loadPart(const std::uint32_t* p, int count) {
#if defined(__AVX2__)
    if constexpr (N == 8)
      return reinterpret_cast<U>(_mm256_maskload_epi32(reinterpret_cast<const int*>(p),
                                                       reinterpret_cast<__m256i>(iota() < count)));
#endif
    // Element by element from the top down: a copy loop here would become a library call.
    U v{};
    switch (count) {
      case 7: if constexpr (N > 7) v[6] = p[6]; [[fallthrough]];
      case 6: if constexpr (N > 6) v[5] = p[5]; [[fallthrough]];
      case 5: if constexpr (N > 5) v[4] = p[4]; [[fallthrough]];
      case 4: if constexpr (N > 4) v[3] = p[3]; [[fallthrough]];
      case 3: v[2] = p[2]; [[fallthrough]];
      case 2: v[1] = p[1]; [[fallthrough]];
      default: v[0] = p[0];
    }
    return v;
  }
  static void storePart(std::uint32_t* p, U v, int count) {
#if defined(__AVX2__)
    if constexpr (N == 8) {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(p), reinterpret_cast<__m256i>(iota() < count),
                             reinterpret_cast<__m256i>(v));
      return;
    }
#endif
    switch (count) {
      case 7: if constexpr (N > 7) p[6] = v[6]; [[fallthrough]];
      case 6: if constexpr (N > 6) p[5] = v[5]; [[fallthrough]];
      case 5: if constexpr (N > 5) p[4] = v[4]; [[fallthrough]];
      case 4: if constexpr (N > 4) p[3] = v[3]; [[fallthrough]];
      case 3: p[2] = v[2]; [[fallthrough]];
      case 2: p[1] = v[1]; [[fallthrough]];
      default: p[0] = v[0];
    }
  }
  static U read(const std::uint32_t* p, int count) { return count == N ? load(p) : loadPart(p, count); }
  static void write(std::uint32_t* p, U v, int count) {
    if (count == N) store(p, v);
    else storePart(p, v, count);
  }

  // True when every lane of a comparison result is set.
  static bool all(I m) {
#if defined(__AVX__)
    if constexpr (N == 8) return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) == 0xFF;
#endif
#if defined(__SSE2__)
    if constexpr (N == 4) return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xF;
#endif
    std::int32_t r = -1;
    for (int k = 0; k < N; ++k) r &= m[k];
    return r != 0;
  }

  // ---- Colour arithmetic -------------------------------------------------------------

  // round(a * b / 255) for lanes in 0..255: exact, so 0 and 255 pass through.
  static H mul255(H a, H b) {
    const H t = a * b + 128;
    return (t + (t >> 8)) >> 8;
  }
  static H lowPair(U p) { return reinterpret_cast<H>(p & 0x00FF00FFu); }         // blue, red
  static H highPair(U p) { return reinterpret_cast<H>((p >> 8) & 0x00FF00FFu); }  // green, alpha
  static U join(H low, H high) { return reinterpret_cast<U>(low) | reinterpret_cast<U>(high) << 8; }
  static H alphaPair(U p) {
    const U a = p >> 24;
    return reinterpret_cast<H>(a | a << 16);
  }

  // Source over destination, alpha included: s * sa + d * (255 - sa), each term rounded.
  // The two terms never pass 255 together (mul255 is monotonic and
  // mul255(255, a) + mul255(255, 255 - a) == 255).
  static U over(U s, U d) {
    const H a = alphaPair(s);
    const H ia = 255 - a;
    return join(mul255(lowPair(s), a) + mul255(lowPair(d), ia), mul255(highPair(s), a) + mul255(highPair(d), ia));
  }

  // A texel shaded with one vertex colour, as Shading describes.
  struct Modulate {
    H low, high;     // per-pair factors (255 leaves a channel as it is)
    U keep, alphaIn; // the diffuse-alpha mode replaces the product's alpha
    bool identity;   // the texel passes unchanged

    Modulate(std::uint32_t diffuse, Shading how) {
      const std::uint32_t b = how.modulateColor ? diffuse & 255 : 255;
      const std::uint32_t g = how.modulateColor ? (diffuse >> 8) & 255 : 255;
      const std::uint32_t r = how.modulateColor ? (diffuse >> 16) & 255 : 255;
      const std::uint32_t a = how.alphaMode == 1 ? diffuse >> 24 : 255;
      const bool fixedAlpha = how.alphaMode == 2;
      low = reinterpret_cast<H>(splat<U>(b | r << 16));
      high = reinterpret_cast<H>(splat<U>(g | a << 16));
      keep = splat<U>(fixedAlpha ? 0x00FFFFFFu : 0xFFFFFFFFu);
      alphaIn = splat<U>(fixedAlpha ? diffuse & 0xFF000000u : 0u);
      identity = b == 255 && g == 255 && r == 255 && a == 255 && !fixedAlpha;
    }
    U operator()(U s) const {
      return identity ? s : (join(mul255(lowPair(s), low), mul255(highPair(s), high)) & keep) | alphaIn;
    }
  };

  // Writes s over (or in place of) the first `count` pixels at p, with xMask set.
  // Clear and opaque groups need no arithmetic; lanes past `count` only ever cost time.
  template <bool Blend>
  static void put(std::uint32_t* p, U s, std::uint32_t xMask, int count) {
    if constexpr (Blend) {
      const U a = s >> 24;
      if (all(reinterpret_cast<I>(a == 0u))) {
        if (xMask) write(p, read(p, count) | xMask, count);
        return;
      }
      if (!all(reinterpret_cast<I>(a == 255u))) s = over(s, read(p, count) | xMask);
    }
    write(p, s | xMask, count);
  }

  template <bool Blend>
  static void shade(const std::uint32_t* src, std::uint32_t diffuse, Shading how, std::uint32_t* dst, int n,
                    std::uint32_t xMask) {
    const Modulate mod(diffuse, how);
    for (int i = 0; i < n; i += N) {
      const int count = n - i < N ? n - i : N;
      put<Blend>(dst + i, mod(read(src + i, count)), xMask, count);
    }
  }

  template <bool Blend>
  static void shadeEach(const std::uint32_t* src, const std::uint32_t* diffuse, Shading how, std::uint32_t* dst,
                        int n, std::uint32_t xMask) {
    // The lanes of each pair that take the vertex colour; the others multiply by 255.
    const std::uint32_t lowUse = how.modulateColor ? 0x00FF00FFu : 0u;
    const std::uint32_t highUse = (how.modulateColor ? 0x000000FFu : 0u) | (how.alphaMode == 1 ? 0x00FF0000u : 0u);
    const bool fixedAlpha = how.alphaMode == 2;
    for (int i = 0; i < n; i += N) {
      const int count = n - i < N ? n - i : N;
      const U s = read(src + i, count), c = read(diffuse + i, count);
      const H lowFactor = reinterpret_cast<H>((c & lowUse) | (0x00FF00FFu & ~lowUse));
      const H highFactor = reinterpret_cast<H>(((c >> 8) & highUse) | (0x00FF00FFu & ~highUse));
      U v = join(mul255(lowPair(s), lowFactor), mul255(highPair(s), highFactor));
      if (fixedAlpha) v = (v & 0x00FFFFFFu) | (c & 0xFF000000u);
      put<Blend>(dst + i, v, xMask, count);
    }
  }

  static void blendColor(std::uint32_t color, std::uint32_t* dst, int n, std::uint32_t xMask) {
    const U s = splat<U>(color);
    for (int i = 0; i < n; i += N) {
      const int count = n - i < N ? n - i : N;
      write(dst + i, over(s, read(dst + i, count) | xMask) | xMask, count);
    }
  }

  // ---- Point sampling ----------------------------------------------------------------

  // floor(p) held to +-1e8, NaN as -1e8: sampling::floorIndex lane by lane.
  static I floorIndex(F p) {
    p = p > -1e8f ? p : splat<F>(-1e8f);
    p = p < 1e8f ? p : splat<F>(1e8f);
    const I t = __builtin_convertvector(p, I);
    return t + reinterpret_cast<I>(__builtin_convertvector(t, F) > p);
  }

  static U gather(const std::uint32_t* base, I index) {
#if defined(__AVX2__)
    if constexpr (N == 8)
      return reinterpret_cast<U>(_mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                                                        reinterpret_cast<__m256i>(index), 4));
#endif
    U v;
    for (int k = 0; k < N; ++k) v[k] = base[index[k]];
    return v;
  }

  // One row's sampling: the level, the row's coordinates, and, when v is the same along
  // the row (vdx is 0) and lies inside the level, the texel row every pixel reads. The
  // level's facts are copied in: the target's pixels could alias them, which would make
  // the compiler read them again for every group.
  struct RowSampler {
    const SamplerView& s;
    const MipLevelView& l;
    TexelRow r;
    const std::uint32_t* texels;
    int width, height, pitch;
    std::uint32_t alphaOr;
    const std::uint32_t* rowBase = nullptr;

    RowSampler(const SamplerView& sv, const MipLevelView& lv, const TexelRow& row)
        : s(sv), l(lv), r(row), texels(lv.texels), width(lv.width), height(lv.height), pitch(lv.pitch),
          alphaOr(sv.alphaOr) {
      if (r.vdx != 0.0f) return;
      const float vc = (r.va + r.vdx * 0.0f) + r.vRow;  // v at any pixel of the row
      const int ty = floorIndex(splat<F>(vc * float(height)))[0];
      if (__builtin_isfinite(vc) && unsigned(ty) < unsigned(height)) rowBase = texels + std::size_t(ty) * std::size_t(pitch);
    }

    // Texels (with alphaOr) of pixels x .. x + count - 1; lanes past count are unspecified.
    [[gnu::always_inline]] U fetch(int x, int count) const {
      const I lanes = iota();
      const I live = lanes < count;  // lanes past the end read texel 0
      const F fx = __builtin_convertvector(lanes + x, F) - r.refX;
      const I tx = floorIndex(((r.ua + r.udx * fx) + r.uRow) * float(width)) & live;
      if (rowBase) {
        if (all((tx >= 0) & (tx < width))) {
          // Unscaled, unturned runs read texels side by side: one load.
          if (count == N && all(tx == tx[0] + lanes) && tx[0] <= width - N) return load(rowBase + tx[0]) | alphaOr;
          return gather(rowBase, tx) | alphaOr;
        }
      } else {
        const I ty = floorIndex(((r.va + r.vdx * fx) + r.vRow) * float(height)) & live;
        if (all((tx >= 0) & (tx < width) & (ty >= 0) & (ty < height)))
          return gather(texels, ty * pitch + tx) | alphaOr;
      }
      // Some texel lies outside the level: the sampler's addressing, pixel by pixel.
      U t{};
      for (int k = 0; k < count; ++k) {
        const float f = float(x + k) - r.refX;
        t[k] = pointTexelAt(s, l, (r.ua + r.udx * f) + r.uRow, (r.va + r.vdx * f) + r.vRow);
      }
      return t;
    }

    // Bilinear texels of pixels x .. x + count - 1, as sampling::sampleLevel works them
    // out: 8-bit weights from the coordinate held to +-1e8, the 2 x 2 block read directly
    // when it lies inside the level.
    [[gnu::always_inline]] U fetchLinear(int x, int count) const {
      const I lanes = iota();
      const I live = lanes < count;
      const F fx = __builtin_convertvector(lanes + x, F) - r.refX;
      const F u = (r.ua + r.udx * fx) + r.uRow, v = (r.va + r.vdx * fx) + r.vRow;
      const F tx = held(u * float(width) - 0.5f), ty = held(v * float(height) - 0.5f);
      I ix = floorIndex(tx), iy = floorIndex(ty);
      I wx = __builtin_convertvector((tx - __builtin_convertvector(ix, F)) * 256.0f + 0.5f, I);
      I wy = __builtin_convertvector((ty - __builtin_convertvector(iy, F)) * 256.0f + 0.5f, I);
      // A weight that rounds up to 256 moves to the next texel with weight 0.
      const I carryX = wx >= 256, carryY = wy >= 256;
      ix -= carryX;
      iy -= carryY;
      wx &= ~carryX;
      wy &= ~carryY;
      ix &= live;
      iy &= live;
      if (all((ix >= 0) & (ix < width - 1) & (iy >= 0) & (iy < height - 1))) {
        const I index = iy * pitch + ix;
        return bilinear(gather(texels, index) | alphaOr, gather(texels + 1, index) | alphaOr,
                        gather(texels + pitch, index) | alphaOr, gather(texels + pitch + 1, index) | alphaOr,
                        wx, wy);
      }
      U t{};
      for (int k = 0; k < count; ++k) {
        const float f = float(x + k) - r.refX;
        t[k] = linearTexelAt(s, l, (r.ua + r.udx * f) + r.uRow, (r.va + r.vdx * f) + r.vRow);
      }
      return t;
    }
  };

  static F held(F t) {
    t = t > -1e8f ? t : splat<F>(-1e8f);
    return t < 1e8f ? t : splat<F>(1e8f);
  }

  // sampling::bilinear on N pixels: per channel (c00 w00 + c10 w10 + c01 w01 + c11 w11 +
  // 32768) >> 16 with w00 = (256 - fx)(256 - fy) and so on, summed as a row blend in
  // 16-bit pairs (at most 255 x 256) and then a column blend in 32-bit lanes.
  static U bilinear(U c00, U c10, U c01, U c11, I fx, I fy) {
    const U fxu = reinterpret_cast<U>(fx);
    const H wx = reinterpret_cast<H>(fxu | fxu << 16);
    const H iwx = 256 - wx;
    const U top[2] = {reinterpret_cast<U>(lowPair(c00) * iwx + lowPair(c10) * wx),
                      reinterpret_cast<U>(highPair(c00) * iwx + highPair(c10) * wx)};
    const U bottom[2] = {reinterpret_cast<U>(lowPair(c01) * iwx + lowPair(c11) * wx),
                         reinterpret_cast<U>(highPair(c01) * iwx + highPair(c11) * wx)};
    const U wy = reinterpret_cast<U>(fy), iwy = 256 - wy;
    auto column = [&](U t, U b) { return (t * iwy + b * wy + 32768u) >> 16; };
    const U blue = column(top[0] & 0xFFFFu, bottom[0] & 0xFFFFu);
    const U red = column(top[0] >> 16, bottom[0] >> 16);
    const U green = column(top[1] & 0xFFFFu, bottom[1] & 0xFFFFu);
    const U alpha = column(top[1] >> 16, bottom[1] >> 16);
    return blue | green << 8 | red << 16 | alpha << 24;
  }

  // Lane indices are 32-bit: a bigger level goes pixel by pixel.
  static bool indexable(const MipLevelView& l) { return std::int64_t(l.pitch) * l.height < (std::int64_t(1) << 31); }

  template <bool Linear>
  static std::uint32_t texelAt(const SamplerView& s, const MipLevelView& l, const TexelRow& r, int x) {
    const float f = float(x) - r.refX;
    const float u = (r.ua + r.udx * f) + r.uRow, v = (r.va + r.vdx * f) + r.vRow;
    return Linear ? linearTexelAt(s, l, u, v) : pointTexelAt(s, l, u, v);
  }

  template <bool Linear>
  static void rowTexels(const SamplerView& s, const MipLevelView& l, int x, int n, const TexelRow& r,
                        std::uint32_t* out) {
    if (!indexable(l)) {
      for (int i = 0; i < n; ++i) out[i] = texelAt<Linear>(s, l, r, x + i);
      return;
    }
    const RowSampler rs(s, l, r);
    for (int i = 0; i < n; i += N) {
      const int count = n - i < N ? n - i : N;
      write(out + i, Linear ? rs.fetchLinear(x + i, count) : rs.fetch(x + i, count), count);
    }
  }

  // Whole rows of a primitive: fetch, shade and write each group in one pass.
  template <bool Linear, bool Blend>
  static void rows(const TexturedRows& job, int y, int count, const int* x0, const int* x1) {
    const MipLevelView& l = *job.level;
    if (!indexable(l)) {
      std::uint32_t texels[256];
      for (int k = 0; k < count; ++k) {
        const float fy = float(y + k) - job.refY;
        const TexelRow r{job.refX, job.u.a, job.u.dx, job.u.dy * fy, job.v.a, job.v.dx, job.v.dy * fy};
        auto* row = reinterpret_cast<std::uint32_t*>(job.color + std::size_t(y + k) * job.pitch);
        for (int x = x0[k]; x < x1[k]; x += 256) {
          const int n = x1[k] - x < 256 ? x1[k] - x : 256;
          rowTexels<Linear>(*job.sampler, l, x, n, r, texels);
          shade<Blend>(texels, job.diffuse, job.how, row + x, n, job.xMask);
        }
      }
      return;
    }
    const Modulate mod(job.diffuse, job.how);
    const std::uint32_t xMask = job.xMask;
    std::uint8_t* const color = job.color;
    const std::size_t pitch = job.pitch;
    for (int k = 0; k < count; ++k) {
      if (x0[k] >= x1[k]) continue;
      const float fy = float(y + k) - job.refY;
      // planeAt sums a + dx * fx + dy * fy in this order; dy * fy is the row's share.
      const RowSampler rs(*job.sampler, l, {job.refX, job.u.a, job.u.dx, job.u.dy * fy, job.v.a, job.v.dx, job.v.dy * fy});
      auto* row = reinterpret_cast<std::uint32_t*>(color + std::size_t(y + k) * pitch);
      const int end = x1[k];
      for (int x = x0[k]; x < end; x += N) {
        const int n = end - x < N ? end - x : N;
        put<Blend>(row + x, mod(Linear ? rs.fetchLinear(x, n) : rs.fetch(x, n)), xMask, n);
      }
    }
  }

  // ---- Texel for pixel ----------------------------------------------------------------

  // Lanes whose alpha passes the alpha test (alpha `func` ref), as the general routine's
  // compare does.
  static I alphaPasses(U s, Cmp func, std::uint32_t ref) {
    const I a = reinterpret_cast<I>(s >> 24), r = splat<I>(std::int32_t(ref));
    switch (func) {
      case Cmp::Never: return I{};
      case Cmp::Less: return a < r;
      case Cmp::Equal: return a == r;
      case Cmp::LessEqual: return a <= r;
      case Cmp::Greater: return a > r;
      case Cmp::NotEqual: return a != r;
      case Cmp::GreaterEqual: return a >= r;
      default: return splat<I>(-1);
    }
  }

  // As put, for the lanes that passed the alpha test only: the others keep the target's
  // pixel as it is, unused bits included.
  template <bool Blend>
  static void putPassing(std::uint32_t* p, U s, I pass, std::uint32_t xMask, int count) {
    const I live = iota() < count;
    if (all(pass | ~live)) return put<Blend>(p, s, xMask, count);
    if (all((pass & live) == 0)) return;
    const U d = read(p, count);
    U r = s;
    if constexpr (Blend) r = over(s, d | xMask);
    const U m = reinterpret_cast<U>(pass);
    write(p, ((r | xMask) & m) | (d & ~m), count);
  }

  // n pixels set to v.
  static void fill(std::uint32_t* p, int n, std::uint32_t v) {
    const U s = splat<U>(v);
    int i = 0;
    for (; i + N <= n; i += N) store(p + i, s);
    for (; i < n; ++i) p[i] = v;
  }

  // The unused bits xMask set in n pixels that lack them (as a clear source blended over
  // them leaves them).
  static void setUnused(std::uint32_t* p, int n, std::uint32_t xMask) {
    const U m = splat<U>(xMask);
    for (int i = 0; i < n; i += N) {
      const int count = n - i < N ? n - i : N;
      const U d = read(p + i, count);
      if (!all(reinterpret_cast<I>((d & m) == m))) write(p + i, d | m, count);
    }
  }

  // over() for one pixel, channel by channel: the same sums.
  static std::uint32_t overOne(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24, ia = 255 - a;
    auto m = [](std::uint32_t x, std::uint32_t y) {
      const std::uint32_t t = x * y + 128;
      return (t + (t >> 8)) >> 8;
    };
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= (m((s >> sh) & 255, a) + m((d >> sh) & 255, ia)) << sh;
    return out;
  }

  // n pixels given one shaded colour s, as put does pixel by pixel. The edges of
  // smoothed glyphs are runs of a pixel or two: those blend without the vector set-up.
  template <bool Blend>
  static void putRun(std::uint32_t* p, int n, std::uint32_t s, std::uint32_t xMask, bool targetOpaque) {
    const std::uint32_t a = s >> 24;
    if (!Blend || a == 255) {
      fill(p, n, s | xMask);
    } else if (a != 0) {
      if (n > 3) return blendColor(s, p, n, xMask);
      for (int i = 0; i < n; ++i) p[i] = overOne(s, p[i] | xMask) | xMask;
    } else if (xMask && !targetOpaque) {
      setUnused(p, n, xMask);
    }
  }

  // copyRows over runs of equal texels: each run's texel is shaded and tested once.
  template <bool Blend>
  static void copyRuns(const TexelCopyRows& job, const Modulate& mod, int y, int count, const int* x0, const int* x1,
                       int step) {
    const TexelRuns& runs = *job.runs;
    const std::uint32_t xMask = job.xMask, alphaOr = job.alphaOr;
    // With the texel's alpha in the result, a clear texel shades clear.
    const bool clearStaysClear = Blend && job.how.alphaMode != 2 && !job.alphaTest;
    const bool skipClear = clearStaysClear && (!xMask || job.targetOpaque);
    std::uint32_t lastTexel = 0, lastShade = mod(splat<U>(0u))[0];
    bool lastPasses = !job.alphaTest || alphaPasses(splat<U>(lastShade), job.alphaFunc, job.alphaRef)[0];
    for (int k = 0; k < count; ++k) {
      const int begin = x0[k * step], end = x1[k * step];
      if (begin >= end) continue;
      const int tx0 = begin + job.dx, tx1 = end + job.dx;
      auto* row = reinterpret_cast<std::uint32_t*>(job.color + std::size_t(y + k) * job.colorPitch) - job.dx;
      for (const TexelRun* r = runs.at(y + k + job.dy, tx0);; ++r) {
        const int a = r->begin > tx0 ? r->begin : tx0;
        const int b = r->end < tx1 ? r->end : tx1;
        const std::uint32_t t = r->texel | alphaOr;
        if (t >> 24 || !clearStaysClear) {
          // Glyph texels take few values: the last one's shading is kept.
          if (t != lastTexel) {
            lastTexel = t;
            lastShade = mod(splat<U>(t))[0];
            lastPasses = !job.alphaTest || alphaPasses(splat<U>(lastShade), job.alphaFunc, job.alphaRef)[0];
          }
          if (lastPasses) putRun<Blend>(row + a, b - a, lastShade, xMask, job.targetOpaque);
        } else if (!skipClear) {
          setUnused(row + a, b - a, xMask);
        }
        if (r->end >= tx1) break;
      }
    }
  }

  template <bool Blend>
  static void copyRows(const TexelCopyRows& job, int y, int count, const int* x0, const int* x1, int step) {
    const Modulate mod(job.diffuse, job.how);
    if (job.runs) return copyRuns<Blend>(job, mod, y, count, x0, x1, step);
    const std::uint32_t xMask = job.xMask, alphaOr = job.alphaOr;
    for (int k = 0; k < count; ++k) {
      const int begin = x0[k * step], end = x1[k * step];
      if (begin >= end) continue;
      // Texel x + dx of the row: the offsets are added per group, so no pointer ever
      // points before the level.
      const std::ptrdiff_t base = std::ptrdiff_t(y + k + job.dy) * job.pitch + job.dx;
      auto* row = reinterpret_cast<std::uint32_t*>(job.color + std::size_t(y + k) * job.colorPitch);
      for (int x = begin; x < end; x += N) {
        const int n = end - x < N ? end - x : N;
        const U s = mod(read(job.texels + (base + x), n) | alphaOr);
        if (job.alphaTest) putPassing<Blend>(row + x, s, alphaPasses(s, job.alphaFunc, job.alphaRef), xMask, n);
        else put<Blend>(row + x, s, xMask, n);
      }
    }
  }

  static SpanKernels table(const char* name) {
    SpanKernels k{};
    k.name = name;
    k.texels[0] = rowTexels<false>;
    k.texels[1] = rowTexels<true>;
    k.rows[0][0] = rows<false, false>;
    k.rows[0][1] = rows<false, true>;
    k.rows[1][0] = rows<true, false>;
    k.rows[1][1] = rows<true, true>;
    k.shade[0] = shade<false>;
    k.shade[1] = shade<true>;
    k.shadeEach[0] = shadeEach<false>;
    k.shadeEach[1] = shadeEach<true>;
    k.blendColor = blendColor;
    k.copyRows[0] = copyRows<false>;
    k.copyRows[1] = copyRows<true>;
    return k;
  }
};

}  // namespace
}  // namespace vexlor::platform::gpu::soft
