// Pixel effects on a whole bitmap: mirror, flip, fade and blur.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "gfx2d/bitmap_module.h"
#include "platform/gpu/pixel_format.h"
#include "vexlor/bitmap.h"

namespace vexlor {

namespace bitmap {

namespace {

// A whole-surface lock of one bitmap (the back buffer for 0), released on scope exit.
// Its size is the record's, cut to the surface: the screen's record is the display's
// size, and the back buffer may be larger but never smaller than what we touch.
class BitmapLock {
 public:
  BitmapLock(int bitmap, BitmapRecord& record) {
    gpu::Surface* s = surfaceOf(bitmap, record);
    if (!s) return;
    gpu::LockedRect locked;
    if (gpu::failed(s->lockRect(locked, nullptr, 0))) return;
    surface_ = s;
    bits = static_cast<std::uint8_t*>(locked.bits);
    pitch = locked.pitch;
    format = s->format();
    bytes = gpu::bytesPerPixel(format);
    width = std::max(0, std::min(record.width, int(s->width())));
    height = std::max(0, std::min(record.height, int(s->height())));
  }
  ~BitmapLock() {
    if (surface_) surface_->unlockRect();
  }
  BitmapLock(const BitmapLock&) = delete;
  BitmapLock& operator=(const BitmapLock&) = delete;

  explicit operator bool() const { return surface_ != nullptr; }
  std::uint8_t* row(int y) const { return bits + std::intptr_t(y) * pitch; }

  std::uint8_t* bits = nullptr;
  std::int32_t pitch = 0;
  gpu::Format format = gpu::Format::Unknown;
  int bytes = 0;
  int width = 0, height = 0;

 private:
  gpu::Surface* surface_ = nullptr;
};

// Where the channels of a 2- or 4-byte pixel sit: red, green, blue, then alpha (or the
// unused bits), each as shift and width. Fade and blur work on these fields, so no
// channel spills into its neighbour.
struct Channels {
  int count = 0;  // 3 without an alpha field, 4 with one; 0: format not handled
  int shift[4] = {};
  int bits[4] = {};
};

Channels channelsOf(gpu::Format format) {
  switch (format) {
    case gpu::Format::A8R8G8B8:
    case gpu::Format::X8R8G8B8:
      return {4, {16, 8, 0, 24}, {8, 8, 8, 8}};
    case gpu::Format::R5G6B5:
      return {3, {11, 5, 0, 0}, {5, 6, 5, 0}};
    case gpu::Format::X1R5G5B5:
    case gpu::Format::A1R5G5B5:
      return {4, {10, 5, 0, 15}, {5, 5, 5, 1}};
    case gpu::Format::A4R4G4B4:
    case gpu::Format::X4R4G4B4:
      return {4, {8, 4, 0, 12}, {4, 4, 4, 4}};
    default:
      return {};
  }
}

std::uint32_t loadPixel(const std::uint8_t* p, int bytes) {
  if (bytes == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void storePixel(std::uint8_t* p, int bytes, std::uint32_t v) {
  if (bytes == 4) {
    std::memcpy(p, &v, 4);
  } else {
    const std::uint16_t w = std::uint16_t(v);
    std::memcpy(p, &w, 2);
  }
}

}  // namespace

}  // namespace bitmap

using namespace bitmap;

void MirrorBitmap(int bitmap) {
  if (!state().core) return;
  BitmapRecord* r = existing(bitmap);
  if (!r) return;
  BitmapLock l{bitmap, *r};
  if (!l) return;
  const std::size_t n = std::size_t(l.bytes);
  std::uint8_t tmp[16];
  if (n > 0 && n <= sizeof tmp) {
    for (int y = 0; y < l.height; ++y) {
      std::uint8_t* row = l.row(y);
      for (int i = 0; i < l.width / 2; ++i) {
        std::uint8_t* a = row + std::size_t(i) * n;
        std::uint8_t* b = row + std::size_t(l.width - 1 - i) * n;
        std::memcpy(tmp, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, tmp, n);
      }
    }
  }
  r->mirrored = r->mirrored ? 0 : 1;
}

void FlipBitmap(int bitmap) {
  if (!state().core) return;
  BitmapRecord* r = existing(bitmap);
  if (!r) return;
  BitmapLock l{bitmap, *r};
  if (!l) return;
  const std::size_t rowBytes = std::size_t(l.width) * std::size_t(l.bytes);
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[rowBytes + 1]);
  if (!buffer) return;
  for (int j = 0; j < l.height / 2; ++j) {
    std::uint8_t* a = l.row(j);
    std::uint8_t* b = l.row(l.height - 1 - j);
    std::memcpy(buffer.get(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, buffer.get(), rowBytes);
  }
  r->flipped = r->flipped ? 0 : 1;
}

void FadeBitmap(int bitmap, int percent) {
  if (!state().core) return;
  BitmapRecord* r = existing(bitmap);
  if (!r) return;
  r->fade = percent;
  if (std::uint32_t(percent) > 100u) return;
  const float f = float(percent) / 100.0f;
  BitmapLock l{bitmap, *r};
  if (!l) return;
  const Channels ch = channelsOf(l.format);
  if (ch.count == 0) return;
  for (int y = 0; y < l.height; ++y) {
    std::uint8_t* p = l.row(y);
    for (int x = 0; x < l.width; ++x, p += l.bytes) {
      std::uint32_t v = loadPixel(p, l.bytes);
      // Red, green and blue scale; alpha and unused bits stay as they are.
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t mask = (1u << ch.bits[c]) - 1u;
        const std::uint32_t value = (v >> ch.shift[c]) & mask;
        const std::uint32_t scaled = std::uint32_t(float(value) * f);
        v = (v & ~(mask << ch.shift[c])) | (std::min(scaled, mask) << ch.shift[c]);
      }
      storePixel(p, l.bytes, v);
    }
  }
}

void BlurBitmap(int bitmap, int level) {
  if (!state().core) return;
  BitmapRecord* r = existing(bitmap);
  if (!r) return;
  // Levels 0 and 1 average a 1 x 1 box; negative levels count as huge ones.
  if (level < 2 || level > 9) return;
  const int lo = -(level / 2);
  const int hi = level - level / 2 - 1;
  BitmapLock l{bitmap, *r};
  if (!l) return;
  const Channels ch = channelsOf(l.format);
  if (ch.count == 0 || l.width == 0 || l.height == 0) return;

  const std::size_t rowBytes = std::size_t(l.width) * std::size_t(l.bytes);
  std::unique_ptr<std::uint8_t[]> scratch(
      new (std::nothrow) std::uint8_t[rowBytes * std::size_t(l.height)]);
  if (!scratch) return;
  for (int y = 0; y < l.height; ++y) {
    const int y0 = std::max(0, y + lo), y1 = std::min(l.height - 1, y + hi);
    std::uint8_t* out = scratch.get() + rowBytes * std::size_t(y);
    for (int x = 0; x < l.width; ++x, out += l.bytes) {
      const int x0 = std::max(0, x + lo), x1 = std::min(l.width - 1, x + hi);
      std::uint32_t sum[4] = {};
      for (int sy = y0; sy <= y1; ++sy) {
        const std::uint8_t* p = l.row(sy) + std::size_t(x0) * l.bytes;
        for (int sx = x0; sx <= x1; ++sx, p += l.bytes) {
          const std::uint32_t v = loadPixel(p, l.bytes);
          for (int c = 0; c < ch.count; ++c) sum[c] += (v >> ch.shift[c]) & ((1u << ch.bits[c]) - 1u);
        }
      }
      const std::uint32_t samples = std::uint32_t((y1 - y0 + 1) * (x1 - x0 + 1));
      std::uint32_t v = 0;  // the channel fields cover every bit of the pixel
      for (int c = 0; c < ch.count; ++c) {
        const std::uint32_t mask = (1u << ch.bits[c]) - 1u;
        v = (v & ~(mask << ch.shift[c])) | ((sum[c] / samples) << ch.shift[c]);
      }
      storePixel(out, l.bytes, v);
    }
  }
  for (int y = 0; y < l.height; ++y)
    std::memcpy(l.row(y), scratch.get() + rowBytes * std::size_t(y), rowBytes);
}

}  // namespace vexlor
