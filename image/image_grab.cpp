// Texel copies between textures, GetImage, power-of-two stretching and PasteImage.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/image_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "vexlor/image.h"

namespace vexlor {
namespace image {

namespace {

// Whole-level copy of a texture in 0xAARRGGBB. at() indexes row-major with no bounds check, so
// callers keep x below width and y below height.
struct Texels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> px;  // 0xAARRGGBB, rows packed
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return px[std::size_t(y) * width + x]; }
};

// Level 0 as 0xAARRGGBB, decoded whole (compressed levels lock only on block edges).
bool readLevel(gpu::Texture* texture, Texels& out) {
  gpu::SurfaceDesc desc = levelZero(texture);
  gpu::LockedRect lr;
  // A null rect locks the whole of level 0. The texels are decoded from this read-only lock into
  // out.
  if (gpu::failed(texture->lockRect(0, lr, nullptr, gpu::kLockReadOnly))) return false;
  out.width = desc.width;
  out.height = desc.height;
  // The buffer is sized and zeroed before decodeToArgb writes width x height texels into it.
  out.px.assign(std::size_t(desc.width) * desc.height, 0);
  // The lock pitch is passed because rows in the locked level can be longer than width texels.
  gpu::decodeToArgb(desc.format, static_cast<const std::uint8_t*>(lr.bits), std::size_t(lr.pitch),
                    desc.width, desc.height, out.px.data());
  // out now holds its own copy, so the level is unlocked before returning.
  texture->unlockRect(0);
  return true;
}

// r must lie inside src; copyTexels checks this with insideLevel before calling. Example: r =
// {2,1,5,3} on an 8-wide src gives a 3x2 result whose first row comes from index 1*8+2 = 10.
Texels crop(const Texels& src, const gpu::Rect& r) {
  Texels out;
  out.width = std::uint32_t(r.width());
  out.height = std::uint32_t(r.height());
  out.px.resize(std::size_t(out.width) * out.height);
  for (std::uint32_t y = 0; y < out.height; ++y)
    std::memcpy(&out.px[std::size_t(y) * out.width], &src.px[std::size_t(r.top + y) * src.width + r.left],
                out.width * 4);
  return out;
}

Texels scale(const Texels& src, std::uint32_t width, std::uint32_t height, CopyFilter filter) {
  // Equal sizes return a copy unchanged, whatever the filter.
  if (width == src.width && height == src.height) return src;
  Texels out;
  out.width = width;
  out.height = height;
  out.px.assign(std::size_t(width) * height, 0);
  // These are 64-bit so the (2x+1)*sw products in the Point case cannot overflow 32 bits.
  const std::uint64_t sw = src.width, sh = src.height;
  switch (filter) {
    // Copies only the overlap at the top-left corner with no scaling. Texels outside it keep the
    // zero from assign().
    case CopyFilter::None:
      for (std::uint32_t y = 0; y < std::min<std::uint64_t>(height, sh); ++y)
        for (std::uint32_t x = 0; x < std::min<std::uint64_t>(width, sw); ++x)
          out.px[std::size_t(y) * width + x] = src.at(x, y);
      break;
    // Samples the source texel under each destination texel's centre: index = (2x+1)*sw /
    // (2*width). This is always below sw. Example: sw=4, width=2 picks columns 1 and 3.
    case CopyFilter::Point:
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          out.px[std::size_t(y) * width + x] = src.at(std::uint32_t((2 * x + 1) * sw / (2 * width)),
                                                      std::uint32_t((2 * y + 1) * sh / (2 * height)));
      break;
    case CopyFilter::Linear:
      for (std::uint32_t y = 0; y < height; ++y) {
        // Maps the destination row centre to a source coordinate, clamped to [0, sh-1]. y1 is the
        // next row, clamped to the last one. Example: sh=2, height=4, y=1 gives fy=0.25, so rows 0
        // and 1 are blended with weight wy=0.25.
        const double fy = std::clamp((y + 0.5) * double(sh) / height - 0.5, 0.0, double(sh - 1));
        const std::uint32_t y0 = std::uint32_t(fy), y1 = std::min<std::uint32_t>(y0 + 1, std::uint32_t(sh - 1));
        const double wy = fy - y0;
        for (std::uint32_t x = 0; x < width; ++x) {
          const double fx = std::clamp((x + 0.5) * double(sw) / width - 0.5, 0.0, double(sw - 1));
          const std::uint32_t x0 = std::uint32_t(fx), x1 = std::min<std::uint32_t>(x0 + 1, std::uint32_t(sw - 1));
          const double wx = fx - x0;
          std::uint32_t px = 0;
          // Each of the four 8-bit channels is blended on its own, across then down, and rounded.
          // The result stays within 0..255, so it fits back in its byte.
          for (int shift = 0; shift < 32; shift += 8) {
            auto c = [&](std::uint32_t cx, std::uint32_t cy) {
              return double((src.at(cx, cy) >> shift) & 0xFF);
            };
            const double top = c(x0, y0) + (c(x1, y0) - c(x0, y0)) * wx;
            const double bottom = c(x0, y1) + (c(x1, y1) - c(x0, y1)) * wx;
            px |= std::uint32_t(std::lround(top + (bottom - top) * wy)) << shift;
          }
          out.px[std::size_t(y) * width + x] = px;
        }
      }
      break;
  }
  return out;
}

bool insideLevel(const gpu::Rect& r, const gpu::SurfaceDesc& d) {
  // The rectangle must be non-empty, start at or after 0 and end within the level. The unsigned
  // casts are safe because right > left >= 0.
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         std::uint32_t(r.right) <= d.width && std::uint32_t(r.bottom) <= d.height;
}

// v & (v-1) clears the lowest set bit, so the result is zero only for a single set bit. Example:
// 8&7 = 0 is true; 6&5 = 4 is false. Zero is excluded.
bool isPowerOfTwo(std::uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

bool copyTexels(gpu::Texture* source, const gpu::Rect* sourceRect, gpu::Texture* dest,
                const gpu::Rect* destRect, CopyFilter filter, std::uint32_t colorKey) {
  // Both textures are needed. The source may be in any format decodeToArgb reads.
  if (!source || !dest) return false;
  const gpu::SurfaceDesc destDesc = levelZero(dest);
  const int bytes = gpu::bytesPerPixel(destDesc.format);
  // The destination is written texel by texel through writePixel. It therefore needs a known byte
  // size per texel and must not be block-compressed.
  if (bytes == 0 || gpu::isCompressed(destDesc.format)) return false;
  const gpu::SurfaceDesc sourceDesc = levelZero(source);
  // A null rect stands for the whole of level 0.
  const gpu::Rect sr = sourceRect ? *sourceRect
                                  : gpu::Rect{0, 0, std::int32_t(sourceDesc.width), std::int32_t(sourceDesc.height)};
  const gpu::Rect dr = destRect ? *destRect
                                : gpu::Rect{0, 0, std::int32_t(destDesc.width), std::int32_t(destDesc.height)};
  // Both rectangles must be non-empty and inside their levels. crop and the destination lock rely
  // on this.
  if (!insideLevel(sr, sourceDesc) || !insideLevel(dr, destDesc)) return false;

  Texels whole;
  if (!readLevel(source, whole)) return false;
  Texels part = crop(whole, sr);
  // The key is compared against the full ARGB value before scaling. Keyed texels enter the Linear
  // blend as transparent black. A key of 0 turns keying off.
  if (colorKey)
    for (std::uint32_t& p : part.px)
      if (p == colorKey) p = 0;
  const Texels out = scale(part, std::uint32_t(dr.width()), std::uint32_t(dr.height()), filter);

  gpu::LockedRect lr;
  // Only dr is locked, so lr.bits points at dr's top-left corner and rows advance by lr.pitch.
  if (gpu::failed(dest->lockRect(0, lr, &dr, 0))) return false;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::uint8_t* row = static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch;
    for (std::uint32_t x = 0; x < out.width; ++x)
      gpu::writePixel(destDesc.format, row + std::size_t(x) * bytes, out.at(x, y));
  }
  dest->unlockRect(0);
  return true;
}

// Values up to 1 give 1. 2..2048 round up to a power of two, 2049..4096 give 4096, and anything
// larger comes back unchanged. Example: 300 gives 512.
int nextPowerOfTwo(int value) {
  if (value <= 1) return 1;
  for (int p = 2; p <= 2048; p *= 2)
    if (p >= value) return p;
  return value <= 4096 ? 4096 : value;
}

}  // namespace image

namespace {

namespace gpu = platform::gpu;

// The surface rectangle copied row by row into level 0 of the grab texture, scaled down by
// nearest sampling when the level is smaller than the rectangle. Surfaces that cannot be
// locked are read back through a system-memory copy first.
bool grabRect(gpu::Surface* surface, const gpu::Rect& rect, gpu::Texture* grab) {
  // readBack owns the system-memory copy once it is adopted, so every later return releases it.
  gpu::Ref<gpu::Surface> readBack;
  gpu::Surface* from = surface;
  gpu::LockedRect src;
  // Tries a direct read-only lock of just the rectangle. If that fails, the surface is read back
  // into a system-memory copy.
  if (gpu::failed(from->lockRect(src, &rect, gpu::kLockReadOnly))) {
    gpu::Surface* copy = nullptr;
    // The copy has the surface's full size and format, so getRenderTargetData can fill it. The
    // same rectangle is then locked on the copy.
    if (gpu::failed(displayDevice()->createOffscreenPlainSurface(surface->width(), surface->height(),
                                                          surface->format(), gpu::Pool::SystemMem,
                                                          &copy)))
      return false;
    readBack = gpu::Ref<gpu::Surface>::adopt(copy);
    if (gpu::failed(displayDevice()->getRenderTargetData(surface, copy)) ||
        gpu::failed(copy->lockRect(src, &rect, gpu::kLockReadOnly)))
      return false;
    // from now names the locked surface, so the later unlocks reach the right one.
    from = copy;
  }
  // GetImage creates the grab texture in the surface's format. That lets rows be copied byte for
  // byte without conversion.
  const int bytes = gpu::bytesPerPixel(surface->format());
  const std::uint32_t w = std::uint32_t(rect.width()), h = std::uint32_t(rect.height());
  const gpu::SurfaceDesc level = image::levelZero(grab);
  gpu::LockedRect dst;
  // If the grab texture cannot be locked, the source is unlocked so it is not left locked.
  if (gpu::failed(grab->lockRect(0, dst, nullptr, 0))) {
    from->unlockRect();
    return false;
  }
  auto* out = static_cast<std::uint8_t*>(dst.bits);
  const auto* in = static_cast<const std::uint8_t*>(src.bits);
  // When level 0 has room, rows go unscaled into its top-left w x h. Level texels beyond that are
  // not written.
  if (level.width >= w && level.height >= h) {
    for (std::uint32_t y = 0; y < h; ++y)
      std::memcpy(out + std::size_t(y) * dst.pitch, in + std::size_t(y) * src.pitch, std::size_t(w) * bytes);
  } else {
    // Otherwise each axis shrinks to the smaller of level and rectangle size, with nearest
    // sampling. Positions are accumulated in float and clamped to the last row or column. Example:
    // w=300 into a 256-wide level steps 1.17 texels per column.
    const std::uint32_t cw = std::min(level.width, w), ch = std::min(level.height, h);
    const float sx = float(w) / float(cw), sy = float(h) / float(ch);
    float fy = 0.0f;
    for (std::uint32_t j = 0; j < ch; ++j, fy += sy) {
      const std::uint32_t row = std::min(std::uint32_t(fy), h - 1);
      float fx = 0.0f;
      for (std::uint32_t i = 0; i < cw; ++i, fx += sx) {
        const std::uint32_t col = std::min(std::uint32_t(fx), w - 1);
        std::memcpy(out + std::size_t(j) * dst.pitch + std::size_t(i) * bytes,
                    in + std::size_t(row) * src.pitch + std::size_t(col) * bytes, bytes);
      }
    }
  }
  grab->unlockRect(0);
  from->unlockRect();
  return true;
}

}  // namespace

void GetImage(int image, int left, int top, int right, int bottom, int mode) {
  image::ImageState& s = image::imageState();
  // Numbers outside 1..22000000 raise 501.
  if (!image::validNumber(image)) return RaiseRuntimeError(501);
  // An empty or reversed rectangle raises 504.
  if (left >= right || top >= bottom) return RaiseRuntimeError(504);
  gpu::Surface* surface = s.core ? s.core->currentSurface : nullptr;
  if (!surface || !displayDevice()) return RaiseRuntimeError(500);
  // A rectangle reaching off the surface on any side cannot be read.
  if (left < 0 || top < 0 || std::uint32_t(right) > surface->width() ||
      std::uint32_t(bottom) > surface->height())
    return RaiseRuntimeError(504);
  const int w = right - left, h = bottom - top;

  // An existing image is kept only if it has the same logical size, has a texture and is
  // uncompressed. Otherwise it is deleted and remade below.
  if (image::ImageRecord* r = image::findImage(image)) {
    const gpu::SurfaceDesc d = image::levelZero(r->texture);
    if (r->width != w || r->height != h || !r->texture || gpu::isCompressed(d.format))
      image::removeImage(image);
  }

  gpu::Texture* grab = nullptr;
  // The grab texture matches the surface format, so grabRect copies bytes directly. The level
  // count passed is 0.
  if (gpu::failed(displayDevice()->createTexture(std::uint32_t(w), std::uint32_t(h), 0, 0,
                                          surface->format(), gpu::Pool::Managed, &grab)))
    return RaiseRuntimeError(500);
  // grabRef releases the grab texture on every return from here on.
  gpu::Ref<gpu::Texture> grabRef = gpu::Ref<gpu::Texture>::adopt(grab);
  const gpu::Rect rect{left, top, right, bottom};
  if (!grabRect(surface, rect, grab)) return RaiseRuntimeError(500);

  // A missing or just-deleted image is made at w x h in the image format.
  if (!image::findImage(image)) image::makeImage(image, w, h);
  image::ImageRecord* r = image::findImage(image);
  if (!r) return RaiseRuntimeError(500);

  const gpu::SurfaceDesc grabLevel = image::levelZero(grab);
  const gpu::SurfaceDesc level = image::levelZero(r->texture);
  // Level 0 of the grab texture may be smaller than w x h, since grabRect shrank into it. Only its
  // real extent is read.
  const gpu::Rect grabbed{0, 0, std::min(w, int(grabLevel.width)), std::min(h, int(grabLevel.height))};
  // Every mode except 2 and 3 applies the module's colour key.
  const bool keyed = mode == 0 || (mode != 2 && mode != 3);
  const std::uint32_t key = keyed ? s.colorKey : 0;
  bool copied;
  // If the image's level can hold w x h, the grab goes 1:1 into its top-left. Otherwise it fills
  // the whole level: Linear for mode 0, None (top-left overlap only) for other modes.
  if (level.width >= std::uint32_t(w) && level.height >= std::uint32_t(h)) {
    // Into the top-left w x h of the level, so the scales below describe what is there.
    const gpu::Rect into{0, 0, w, h};
    copied = image::copyTexels(grab, &grabbed, r->texture, &into, image::CopyFilter::None, key);
  } else {
    const auto filter = mode == 0 ? image::CopyFilter::Linear : image::CopyFilter::None;
    copied = image::copyTexels(grab, &grabbed, r->texture, nullptr, filter, key);
  }
  if (!copied) return RaiseRuntimeError(500);
  // Records the used fraction of the level, capped at 1. Example: w=300 in a 512-wide level gives
  // uScale 0.5859.
  r->uScale = std::min(1.0f, float(w) / float(level.width));
  r->vScale = std::min(1.0f, float(h) / float(level.height));
  grabRef.reset();
  image::refreshSprites();

  // Modes 0 and 2 then stretch to power-of-two sides. Example: 300x200 becomes 512x256.
  if (mode == 0 || mode == 2)
    StretchToPowerOfTwo(image, image::nextPowerOfTwo(w), image::nextPowerOfTwo(h));
}

void StretchToPowerOfTwo(int image, int width, int height) {
  image::ImageState& s = image::imageState();
  image::ImageRecord* r = image::findImage(image);
  if (!r || !r->texture || !displayDevice()) return;
  const gpu::SurfaceDesc level = image::levelZero(r->texture);
  // Nothing to do when the level already has power-of-two sides and is fully used.
  if (image::isPowerOfTwo(level.width) && image::isPowerOfTwo(level.height) &&
      r->uScale == 1.0f && r->vScale == 1.0f)
    return;
  // A size no texture can have would only lose the image.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;

  // The logical size is saved because makeImage below replaces the record.
  const int keepWidth = r->width, keepHeight = r->height;
  // The used part is the logical size capped by the level size.
  const int cw = std::min(keepWidth, int(level.width)), ch = std::min(keepHeight, int(level.height));
  if (cw <= 0 || ch <= 0) return;
  gpu::Texture* used = nullptr;
  // A temporary one-level texture holds the used part, because makeImage deletes the old texture.
  if (gpu::failed(displayDevice()->createTexture(std::uint32_t(cw), std::uint32_t(ch), 1, 0, s.imageFormat,
                                          gpu::Pool::Managed, &used)))
    return;
  gpu::Ref<gpu::Texture> usedRef = gpu::Ref<gpu::Texture>::adopt(used);
  const gpu::Rect part{0, 0, cw, ch};
  // Copied 1:1 without a colour key.
  if (!image::copyTexels(r->texture, &part, used, nullptr, image::CopyFilter::None, 0)) return;

  // makeImage replaces the image first. If it fails, no image is left under this number.
  if (!image::makeImage(image, width, height)) return;
  // r is fetched again because the old record was deleted.
  r = image::findImage(image);
  // The used part is stretched with Linear over the whole new level. The result is not checked.
  image::copyTexels(used, nullptr, r->texture, nullptr, image::CopyFilter::Linear, 0);
  // The logical size is kept, and the scales become 1 because the image now fills the whole level.
  // Example: logical 300x200 on a 512x256 level.
  r->width = keepWidth;
  r->height = keepHeight;
  r->uScale = r->vScale = 1.0f;
  image::refreshSprites();
}

void PasteImage(int image, int x, int y, int transparency) {
  if (!image::validNumber(image)) return RaiseRuntimeError(501);
  image::ImageRecord* r = image::findImage(image);
  // A missing image raises 502.
  if (!r) return RaiseRuntimeError(502);
  // The sprite module's paste routine gets the used fractions. Nothing is drawn if no routine is
  // bound.
  if (auto paste = image::imageState().pasteImage) paste(image, x, y, r->uScale, r->vScale, transparency);
}

}  // namespace vexlor
