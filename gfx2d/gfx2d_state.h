// The 2D module's one state record and the pixel helpers its files share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/core_data.h"

namespace vexlor::platform::gpu {
class VertexBuffer;
}  // namespace vexlor::platform::gpu

namespace vexlor::gfx2d {

// A pixel lock on one surface. The bounds and pixel size are taken from the surface
// when it is locked, so a write can never step outside the memory the lock handed out,
// whatever changes in CoreData while the lock is held. On a 32-bit surface the public
// gfx2d::dotTarget mirrors it for Dot's inline path; lockCurrentSurface and releaseLock
// keep the two in step, so the lock is taken and given back through them alone.
struct PixelLock {
  bool locked;
  std::uint8_t* bits;                  // first pixel of the last successful lock
  std::int32_t pitch;                  // bytes per row of the last successful lock
  int bytesPerPixel;                   // of the locked surface
  std::uint32_t width, height;         // of the locked surface
  std::uint32_t limitX, limitY;        // pixels drawn and read: also inside the display on the screen
  platform::gpu::Surface* surface;     // one reference held while locked
};

// GradientBox's four vertices: position, rhw, colour and one (unused) texture coordinate.
constexpr std::uint32_t kGradientVertexBytes = 28;

struct Gfx2DState {
  CoreData* core;
  int* errorCell;
  platform::gpu::VertexBuffer* lineBuffer;      // four pre-transformed coloured vertices
  platform::gpu::VertexBuffer* gradientBuffer;  // GradientBox's four corners
  int bytesPerPixel;                        // of the current surface
  PixelLock lock;
};

extern constinit Gfx2DState moduleState;

// Takes a lock on CoreData's current surface unless one is held; false when none is held
// afterwards.
bool lockCurrentSurface();
void releaseLock();

// Bits of a surface format, by the engine's own table (0 for formats it has no depth for).
int formatBitsOf(platform::gpu::Surface* surface);

inline std::uint16_t packR5G6B5(std::uint32_t c) {
  return std::uint16_t(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
}

// Widened with 8.3 and 4.1 (not 255/31 and 255/63), clamped: bright channels of
// stored images come back exactly as programs have always read them.
inline std::uint32_t unpackR5G6B5(std::uint32_t p) {
  std::uint32_t r = ((p >> 11) & 0x1F) * 83 / 10;
  std::uint32_t g = ((p >> 5) & 0x3F) * 41 / 10;
  std::uint32_t b = (p & 0x1F) * 83 / 10;
  if (r > 255) r = 255;
  if (g > 255) g = 255;
  if (b > 255) b = 255;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Writes one pixel of a held lock, if it lies inside the lock's bounds.
inline void writeLocked(const PixelLock& l, int x, int y, std::uint32_t color) {
  if (std::uint32_t(x) >= l.limitX || std::uint32_t(y) >= l.limitY) return;
  std::uint8_t* row = l.bits + std::intptr_t(y) * l.pitch;
  if (l.bytesPerPixel == 4) {
    std::memcpy(row + std::size_t(x) * 4, &color, 4);
  } else if (l.bytesPerPixel == 2) {
    std::uint16_t v = packR5G6B5(color);
    std::memcpy(row + std::size_t(x) * 2, &v, 2);
  }
}

// Wide coordinates: shape walks add radii to centres and may leave the int range.
inline void plot(const PixelLock& l, std::int64_t x, std::int64_t y, std::uint32_t color) {
  if (x < 0 || y < 0 || x >= std::int64_t(l.limitX) || y >= std::int64_t(l.limitY)) return;
  writeLocked(l, int(x), int(y), color);
}

}  // namespace vexlor::gfx2d
