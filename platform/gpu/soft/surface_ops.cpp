// Clears and surface copies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/pixel_format.h"
#include "platform/gpu/soft/pixel_pipeline.h"
#include "platform/gpu/soft/texel_runs.h"

namespace vexlor::platform::gpu::soft {

namespace {

// Covers the whole surface, with right and bottom exclusive like every Rect here.
Rect wholeRect(const Surface& s) { return Rect{0, 0, std::int32_t(s.width()), std::int32_t(s.height())}; }

bool insideSurface(const Rect& r, const Surface& s) {
  // The rectangle must be non-empty and lie fully inside the surface. An empty or inverted
  // rectangle fails.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         std::uint32_t(r.right) <= s.width() && std::uint32_t(r.bottom) <= s.height();
}

Rect intersect(const Rect& a, const Rect& b) {
  // The result may be empty or inverted when a and b do not meet; callers test left < right and
  // top < bottom before use.
  return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool overlap(const Rect& a, const Rect& b) {
  Rect i = intersect(a, b);
  return i.left < i.right && i.top < i.bottom;
}

// Stores n copies of v. A plain loop is left one store per pixel at our optimisation
// level, so short runs (the rows of small boxes) are stored four pixels at a time here,
// and longer ones go to the C library's wide-character fill (wchar_t is 32 bits on our
// platforms), which stores a whole vector register at a time, chosen for the CPU.
void fill32(std::uint32_t* p, std::size_t n, std::uint32_t v) {
  if (n <= 32) {
    using Quad = std::uint32_t __attribute__((vector_size(16)));
    const Quad q = {v, v, v, v};
    // memcpy stores each vector without needing p to be 16-byte aligned. For example, n = 10 takes
    // two four-pixel stores and then two single ones.
    for (; n >= 4; n -= 4, p += 4) std::memcpy(p, &q, sizeof q);
    for (; n; --n) *p++ = v;
    return;
  }
  if constexpr (sizeof(wchar_t) == sizeof(std::uint32_t)) {
    std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(v), n);
  } else {
    std::fill_n(p, n, v);
  }
}

// 16-bit runs as pairs of pixels, with a lone pixel at either end as needed.
void fill16(std::uint16_t* p, std::size_t n, std::uint16_t v) {
  // A pixel pointer that is not 4-byte aligned gets one lone pixel first, so the pairs below are
  // stored as aligned 32-bit words.
  if (n && reinterpret_cast<std::uintptr_t>(p) % 4) {
    *p++ = v;
    --n;
  }
  // Each 32-bit word holds v in both halves, so writing n / 2 words fills 2 * (n / 2) pixels. For
  // example, n = 5 at an aligned address writes two words and then p[4].
  fill32(reinterpret_cast<std::uint32_t*>(p), n / 2, std::uint32_t(v) << 16 | v);
  if (n % 2) p[n - 1] = v;
}

// Calls fill(first pixel, count) once per row of r, or once for the whole of r when
// its rows follow one another with no gap (full-width rows of an unpadded surface).
template <class Fill>
void forEachRun(Surface& s, const Rect& r, int bpp, Fill fill) {
  const std::size_t width = std::size_t(r.right - r.left);
  const std::size_t rows = std::size_t(r.bottom - r.top);
  // When a row of the rectangle spans exactly the pitch, the rows are contiguous and one call
  // covers them all. For example, a 640-pixel, 4-byte row with a pitch of 2560 and rows 10 to 20
  // gives a single fill of 6400 pixels, starting at row 10 with no left offset added.
  if (width * bpp == s.pitch()) {
    fill(s.row(std::uint32_t(r.top)), width * rows);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y) fill(s.row(std::uint32_t(y)) + std::size_t(r.left) * bpp, width);
}

// Stores v (bpp bytes, 2 or 4) into every pixel of r. Rows of these surfaces start on a
// 4-byte boundary (see Surface::allocate), so whole pixels are stored in place.
void fillValue(Surface& s, const Rect& r, int bpp, std::uint32_t v) {
  if (bpp == 4) {
    forEachRun(s, r, 4, [v](std::uint8_t* p, std::size_t n) {
      fill32(reinterpret_cast<std::uint32_t*>(p), n, v);
    });
  } else {
    forEachRun(s, r, 2, [v](std::uint8_t* p, std::size_t n) {
      fill16(reinterpret_cast<std::uint16_t*>(p), n, std::uint16_t(v));
    });
  }
}

void fillColor(Surface& s, const Rect& r, std::uint32_t color) {
  const Format f = s.format();
  const int bpp = bytesPerPixel(f);
  // writePixel encodes the 32-bit colour in the surface's own format. The 8-byte buffer holds the
  // widest pixel handled here.
  std::uint8_t px[8] = {};
  writePixel(f, px, color);
  if (bpp == 4 || bpp == 2) {
    std::uint32_t v;
    if (bpp == 4) {
      std::memcpy(&v, px, 4);
    } else {
      std::uint16_t h;
      std::memcpy(&h, px, 2);
      v = h;
    }
    fillValue(s, r, bpp, v);
  } else {
    // For pixel sizes other than 2 and 4, the encoded bytes are copied one pixel at a time.
    forEachRun(s, r, bpp, [&px, bpp](std::uint8_t* p, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i, p += bpp) std::memcpy(p, px, std::size_t(bpp));
    });
  }
  // The flag passed is true only when the cleared rectangle is the entire surface.
  markWrittenByDevice(s, r.left == 0 && r.top == 0 && r.right == std::int32_t(s.width()) &&
                             r.bottom == std::int32_t(s.height()));
}

// A depth or stencil clear changes each pixel v to (v & keep) | set; where it writes
// every bit (keep == 0) it is a plain fill.
void fillDepth(Surface& s, const Rect& r, bool depth, bool stencil, float z, std::uint32_t st) {
  const Format f = s.format();
  const std::uint32_t zi = depthValue(f, z);
  const int bpp = bytesPerPixel(f);
  std::uint32_t keep = 0xFFFFFFFFu, set = 0;
  // Applies v -> (v & k) | t after what keep and set already do.
  auto then = [&](std::uint32_t k, std::uint32_t t) {
    keep &= k;
    set = (set & k) | t;
  };
  if (bpp == 2) {
    keep = 0xFFFF;
    // In D15S1 the stencil is bit 0 and depth is the upper 15 bits, so a depth clear keeps bit 0
    // and a stencil clear keeps the rest.
    if (f == Format::D15S1) {
      if (depth) then(1, (zi << 1) & 0xFFFF);
      if (stencil) then(0xFFFE, st & 1);
    } else if (depth) {
      then(0, zi & 0xFFFF);
    }
  } else if (f == Format::D32) {
    if (depth) then(0, zi);
  } else {
    // In the 24-bit formats, depth sits above bit 8 and the stencil is in the low bits. With
    // D24X4S4, clearing both leaves keep = 0xF0, so the four unused bits are kept and the
    // read-modify-write path below is taken.
    const std::uint32_t smask = f == Format::D24S8 ? 0xFFu : f == Format::D24X4S4 ? 0xFu : 0u;
    if (depth) then(0xFF, zi << 8);
    if (stencil) then(~smask, st & smask);
  }
  // When every bit is written, the old contents do not matter and the fast fill is used.
  if (keep == 0) {
    fillValue(s, r, bpp, set);
    return;
  }
  if (bpp == 2) {
    forEachRun(s, r, 2, [keep, set](std::uint8_t* p, std::size_t n) {
      auto* q = reinterpret_cast<std::uint16_t*>(p);
      for (std::size_t i = 0; i < n; ++i) q[i] = std::uint16_t((q[i] & keep) | set);
    });
  } else {
    forEachRun(s, r, 4, [keep, set](std::uint8_t* p, std::size_t n) {
      auto* q = reinterpret_cast<std::uint32_t*>(p);
      for (std::size_t i = 0; i < n; ++i) q[i] = (q[i] & keep) | set;
    });
  }
}

}  // namespace

Result SoftwareDevice::clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                     float z, std::uint32_t stencil) {
  // Any flag outside the three clear flags, or no flag at all, is rejected. A non-zero count with
  // null rects is rejected as well.
  if ((count > 0 && !rects) || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) || flags == 0)
    return kInvalidCall;
  Surface* target = renderTargets_[0].get();
  Surface* depth = depthStencil_.get();
  if ((flags & (kClearZBuffer | kClearStencil)) && !depth) return kInvalidCall;
  if ((flags & kClearStencil) && stencilBits(depth->format()) == 0) return kInvalidCall;
  // All argument checks come before this, so a lost device still reports bad calls but clears
  // nothing.
  if (lost_ != LostState::None) return kOk;
  const Viewport& v = state_.viewport;
  Rect area{std::int32_t(v.x), std::int32_t(v.y), std::int32_t(v.x + v.width), std::int32_t(v.y + v.height)};
  // The clear area is the viewport, narrowed by the scissor rectangle when the scissor test is on.
  // For example, viewport (0, 0, 640, 480) with rect (600, 400, 700, 500) clears (600, 400, 640,
  // 480).
  if (state_.rs(RenderState::ScissorTestEnable)) area = intersect(area, state_.scissor);
  auto clearRect = [&](const Rect& r) {
    if (flags & kClearTarget) {
      // Each rectangle is clipped to each surface separately, since the render target and depth
      // buffer may differ in size.
      Rect t = intersect(r, wholeRect(*target));
      if (t.left < t.right && t.top < t.bottom) fillColor(*target, t, color);
    }
    if (flags & (kClearZBuffer | kClearStencil)) {
      Rect d = intersect(r, wholeRect(*depth));
      if (d.left < d.right && d.top < d.bottom)
        fillDepth(*depth, d, flags & kClearZBuffer, flags & kClearStencil, z, stencil);
    }
  };
  if (count == 0 || !rects) {
    clearRect(area);
  } else {
    // A rectangle that misses the area intersects to an empty one and is skipped inside clearRect.
    for (std::uint32_t i = 0; i < count; ++i) clearRect(intersect(rects[i], area));
  }
  // The counter rises once per successful call, however many rectangles were given.
  ++stats_.clears;
  return kOk;
}

Result SoftwareDevice::colorFill(Surface* surface, const Rect* rect, std::uint32_t color) {
  if (!surface || surface->desc().pool != Pool::Default || !isRenderTargetFormat(surface->format()))
    return kInvalidCall;
  // A surface that belongs to a texture is accepted only when that texture was made as a render
  // target.
  if (surface->container() && !(surface->desc().usage & kUsageRenderTarget)) return kInvalidCall;
  Rect r = rect ? *rect : wholeRect(*surface);
  if (!insideSurface(r, *surface)) return kInvalidCall;
  fillColor(*surface, r, color);
  return kOk;
}

Result SoftwareDevice::stretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                           const Rect* destRect, TextureFilter filter) {
  if (!source || !dest) return kInvalidCall;
  if (filter != TextureFilter::None && filter != TextureFilter::Point && filter != TextureFilter::Linear)
    return kInvalidCall;
  const SurfaceDesc& sd = source->desc();
  const SurfaceDesc& dd = dest->desc();
  // Both ends live in the default pool; the destination is a render target; a texture
  // level takes part only when its texture is a render target.
  if (sd.pool != Pool::Default || dd.pool != Pool::Default) return kInvalidCall;
  if (!(dd.usage & kUsageRenderTarget)) return kInvalidCall;
  if (source->container() && !(sd.usage & kUsageRenderTarget)) return kInvalidCall;
  if (!isRenderTargetFormat(sd.format) || !isRenderTargetFormat(dd.format)) return kInvalidCall;
  Rect sr = sourceRect ? *sourceRect : wholeRect(*source);
  Rect dr = destRect ? *destRect : wholeRect(*dest);
  if (!insideSurface(sr, *source) || !insideSurface(dr, *dest)) return kInvalidCall;
  // Overlapping regions of one surface are refused, as the row copies would read pixels already
  // overwritten.
  if (source == dest && overlap(sr, dr)) return kInvalidCall;
  if (source->isLocked() || dest->isLocked()) return kInvalidCall;

  int sw = sr.width(), sh = sr.height(), dw = dr.width(), dh = dr.height();
  int sbpp = bytesPerPixel(sd.format), dbpp = bytesPerPixel(dd.format);
  auto src = [&](int x, int y) { return readPixel(sd.format, source->row(std::uint32_t(y)) + std::size_t(x) * sbpp); };
  // Linear filtering applies only when the size changes; a same-size copy with Linear behaves as a
  // point copy.
  bool linear = filter == TextureFilter::Linear && (sw != dw || sh != dh);
  for (int y = 0; y < dh; ++y) {
    std::uint8_t* out = dest->row(std::uint32_t(dr.top + y)) + std::size_t(dr.left) * dbpp;
    // When sizes and formats match, each row is copied as raw bytes with no decode.
    if (!linear && sw == dw && sh == dh && sd.format == dd.format) {
      std::memcpy(out, source->row(std::uint32_t(sr.top + y)) + std::size_t(sr.left) * sbpp, std::size_t(dw) * dbpp);
      continue;
    }
    for (int x = 0; x < dw; ++x, out += dbpp) {
      std::uint32_t c;
      if (!linear) {
        // Each destination pixel samples the source at the centre of its span: sx = left +
        // floor((2x + 1) * sw / (2 * dw)). For example, sw = 4 and dw = 2 give x = 0 -> 1 and x =
        // 1 -> 3. The 64-bit products avoid overflow on large surfaces.
        int sx = sr.left + int((std::int64_t(2 * x + 1) * sw) / (2 * std::int64_t(dw)));
        int sy = sr.top + int((std::int64_t(2 * y + 1) * sh) / (2 * std::int64_t(dh)));
        c = src(sx, sy);
      } else {
        // This maps the centre of the destination pixel into source pixel space and clamps it to
        // the source rectangle. For example, sw = 4, dw = 2 and x = 0 give fx = 0.5.
        double fx = (x + 0.5) * sw / dw - 0.5, fy = (y + 0.5) * sh / dh - 0.5;
        fx = std::clamp(fx, 0.0, double(sw - 1));
        fy = std::clamp(fy, 0.0, double(sh - 1));
        int x0 = int(fx), y0 = int(fy);
        int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
        // The fractions become weights from 0 to 256, so fx = 1.25 gives x0 = 1, x1 = 2 and wx =
        // 64.
        std::uint32_t wx = std::uint32_t((fx - x0) * 256.0 + 0.5), wy = std::uint32_t((fy - y0) * 256.0 + 0.5);
        std::uint32_t c00 = src(sr.left + x0, sr.top + y0), c10 = src(sr.left + x1, sr.top + y0),
                      c01 = src(sr.left + x0, sr.top + y1), c11 = src(sr.left + x1, sr.top + y1);
        c = 0;
        for (int sh8 = 0; sh8 < 32; sh8 += 8) {
          // Each of the four 8-bit channels of the decoded colour is blended with weights summing
          // to 65536. Adding 32768 before the shift by 16 rounds to nearest. The largest sum, 255
          // * 65536, fits in 32 bits.
          std::uint32_t v = ((c00 >> sh8) & 255) * (256 - wx) * (256 - wy) + ((c10 >> sh8) & 255) * wx * (256 - wy) +
                            ((c01 >> sh8) & 255) * (256 - wx) * wy + ((c11 >> sh8) & 255) * wx * wy;
          c |= ((v + 32768) >> 16) << sh8;
        }
      }
      writePixel(dd.format, out, c);
    }
  }
  dest->markModified();
  return kOk;
}

Result SoftwareDevice::getRenderTargetData(Surface* renderTarget, Surface* dest) {
  if (!renderTarget || !dest) return kInvalidCall;
  if (!(renderTarget->desc().usage & kUsageRenderTarget) || dest->desc().pool != Pool::SystemMem)
    return kInvalidCall;
  if (renderTarget->width() != dest->width() || renderTarget->height() != dest->height() ||
      renderTarget->format() != dest->format() || dest->isLocked())
    return kInvalidCall;
  // The copy goes row by row because the two surfaces may have different pitches. Only the pixel
  // bytes of each row are copied.
  std::size_t bytes = rowBytes(dest->format(), dest->width());
  for (std::uint32_t y = 0; y < dest->height(); ++y) std::memcpy(dest->row(y), renderTarget->row(y), bytes);
  dest->markModified();
  return kOk;
}

Result SoftwareDevice::updateSurface(Surface* source, const Rect* sourceRect, Surface* dest,
                             const Point* destPoint) {
  if (!source || !dest) return kInvalidCall;
  if (source->desc().pool != Pool::SystemMem || dest->desc().pool != Pool::Default) return kInvalidCall;
  if (source->format() != dest->format() || isDepthFormat(source->format())) return kInvalidCall;
  Rect sr = sourceRect ? *sourceRect : wholeRect(*source);
  Point dp = destPoint ? *destPoint : Point{0, 0};
  if (!insideSurface(sr, *source)) return kInvalidCall;
  Rect dr{dp.x, dp.y, dp.x + sr.width(), dp.y + sr.height()};
  if (!insideSurface(dr, *dest)) return kInvalidCall;
  Format f = source->format();
  if (isCompressed(f)) {
    // Compressed data moves in 4x4 blocks, so the source and destination origins must be multiples
    // of 4.
    if ((sr.left | sr.top | dp.x | dp.y) & 3) return kInvalidCall;
    int block = compressedBlockBytes(f);
    // Partial blocks are rounded up. For example, a 6 x 6 rectangle copies 2 block rows of 2
    // blocks each, with the pitch stepping one row of blocks.
    std::uint32_t rows = (std::uint32_t(sr.height()) + 3) / 4;
    std::size_t bytes = std::size_t((sr.width() + 3) / 4) * block;
    for (std::uint32_t by = 0; by < rows; ++by)
      std::memcpy(dest->data() + (dp.y / 4 + by) * dest->pitch() + std::size_t(dp.x / 4) * block,
                  source->data() + (sr.top / 4 + by) * source->pitch() + std::size_t(sr.left / 4) * block, bytes);
  } else {
    int bpp = bytesPerPixel(f);
    for (int y = 0; y < sr.height(); ++y)
      std::memcpy(dest->row(std::uint32_t(dp.y + y)) + std::size_t(dp.x) * bpp,
                  source->row(std::uint32_t(sr.top + y)) + std::size_t(sr.left) * bpp, std::size_t(sr.width()) * bpp);
  }
  dest->markModified();
  return kOk;
}

Result SoftwareDevice::updateTexture(Texture* source, Texture* dest) {
  if (!source || !dest || source->pool() != Pool::SystemMem || dest->pool() != Pool::Default ||
      source->isCube() != dest->isCube() || source->format() != dest->format())
    return kInvalidCall;
  SurfaceDesc s0, d0;
  source->getLevelDesc(0, s0);
  dest->getLevelDesc(0, d0);
  // The level 0 sizes must match. The source may have more levels than the destination, and only
  // the destination's count is copied.
  if (s0.width != d0.width || s0.height != d0.height || source->levelCount() < dest->levelCount())
    return kInvalidCall;
  int faces = source->isCube() ? 6 : 1;
  for (int f = 0; f < faces; ++f) {
    for (std::uint32_t l = 0; l < dest->levelCount(); ++l) {
      Surface& s = source->surface(std::uint32_t(f), l);
      Surface& d = dest->surface(std::uint32_t(f), l);
      // Each level of each face is copied as one block of the source's pitch times its stored row
      // count.
      std::memcpy(d.data(), s.data(), s.pitch() * storedRows(s.format(), s.height()));
      d.markModified();
    }
  }
  return kOk;
}

}  // namespace vexlor::platform::gpu::soft
