// Direct pixel access: the lock, dots, point reads, circles and ellipses.
#include <algorithm>
#include <cmath>

#include "gfx2d/gfx2d_state.h"
#include "platform/gpu/resources.h"
#include "vexlor/gfx2d.h"

namespace vexlor {

namespace gfx2d {

// Kept in step with moduleState.lock by the two functions below, the only places the
// lock is taken or given back (the module's destructor and device release go through
// releaseLock).
constinit DotTarget dotTarget{};

bool lockCurrentSurface() {
  PixelLock& l = moduleState.lock;
  if (l.locked) return true;
  CoreData* core = moduleState.core;
  if (!core || !core->currentSurface) return false;
  platform::gpu::Surface* surface = core->currentSurface;
  platform::gpu::LockedRect locked;
  if (platform::gpu::failed(surface->lockRect(locked, nullptr, 0))) return false;
  // Held so a bitmap deleted while locked cannot leave us writing into freed memory.
  surface->addRef();
  l.surface = surface;
  l.bits = static_cast<std::uint8_t*>(locked.bits);
  l.pitch = locked.pitch;
  l.width = surface->width();
  l.height = surface->height();
  l.bytesPerPixel = formatBitsOf(surface) / 8;
  l.limitX = l.width;
  l.limitY = l.height;
  if (core->currentBitmap == 0) {
    l.limitX = std::min<std::uint32_t>(l.limitX, std::uint32_t(std::max(core->displayWidth, 0)));
    l.limitY = std::min<std::uint32_t>(l.limitY, std::uint32_t(std::max(core->displayHeight, 0)));
  }
  l.locked = true;
  // Dot's inline path stores whole aligned pixels; any other layout takes dotSlow.
  if (l.bytesPerPixel == 4 && l.pitch > 0 && l.pitch % 4 == 0 &&
      reinterpret_cast<std::uintptr_t>(l.bits) % alignof(std::uint32_t) == 0)
    dotTarget = DotTarget{std::uint64_t(l.limitY) << 32 | l.limitX,
                          reinterpret_cast<std::uint32_t*>(l.bits), std::size_t(l.pitch / 4)};
  return true;
}

void releaseLock() {
  PixelLock& l = moduleState.lock;
  if (!l.locked) return;
  dotTarget = DotTarget{};
  l.surface->unlockRect();
  l.surface->release();
  l.surface = nullptr;
  l.locked = false;
}

// Everything Dot's inline path leaves: no lock, or a lock on a surface that is not 32-bit.
void dotSlow(int x, int y, std::uint32_t color) {
  const PixelLock& l = moduleState.lock;
  if (l.locked) {
    writeLocked(l, x, y, color);
    return;
  }
  if (!lockCurrentSurface()) return;
  writeLocked(l, x, y, color);
  releaseLock();
}

}  // namespace gfx2d

using gfx2d::moduleState;

void LockPixels() { gfx2d::lockCurrentSurface(); }

void UnlockPixels() { gfx2d::releaseLock(); }

std::uintptr_t GetPixelsPointer() { return reinterpret_cast<std::uintptr_t>(moduleState.lock.bits); }

int GetPixelsPitch() { return moduleState.lock.pitch; }

int GetPixelsBytes() {
  CoreData* core = moduleState.core;
  moduleState.bytesPerPixel = core ? gfx2d::formatBitsOf(core->currentSurface) / 8 : 0;
  return moduleState.bytesPerPixel;
}

void Dot(int x, int y) {
  if (!moduleState.core) return;
  Dot(x, y, moduleState.core->inkForeground);
}

std::uint32_t Point(int x, int y) {
  gfx2d::PixelLock& l = moduleState.lock;
  const bool ownLock = !l.locked;
  std::uint32_t raw = 0;
  int bytes = moduleState.bytesPerPixel;
  if (gfx2d::lockCurrentSurface()) {
    bytes = l.bytesPerPixel;
    if (std::uint32_t(x) < l.limitX && std::uint32_t(y) < l.limitY) {
      const std::uint8_t* p = l.bits + std::intptr_t(y) * l.pitch;
      if (bytes == 4) {
        std::memcpy(&raw, p + std::size_t(x) * 4, 4);
      } else if (bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, p + std::size_t(x) * 2, 2);
        raw = v;
      }
    }
    if (ownLock) gfx2d::releaseLock();
  }
  return bytes == 2 ? gfx2d::unpackR5G6B5(raw) : raw;
}

void Circle(int x, int y, int radius) {
  if (gfx2d::lockCurrentSurface() && moduleState.core) {
    const gfx2d::PixelLock& l = moduleState.lock;
    const std::uint32_t ink = moduleState.core->inkForeground;
    const std::int64_t cx = x, cy = y;
    auto plot8 = [&](std::int64_t px, std::int64_t py) {
      gfx2d::plot(l, cx + px, cy + py, ink);
      gfx2d::plot(l, cx + py, cy + px, ink);
      gfx2d::plot(l, cx + py, cy - px, ink);
      gfx2d::plot(l, cx + px, cy - py, ink);
      gfx2d::plot(l, cx - px, cy - py, ink);
      gfx2d::plot(l, cx - py, cy - px, ink);
      gfx2d::plot(l, cx - py, cy + px, ink);
      gfx2d::plot(l, cx - px, cy + py, ink);
    };
    // The decision term grows without the textbook constants, which gives this
    // engine's circles their particular shape.
    std::int64_t d = 1 - std::int64_t(radius);
    std::int64_t px = 0, py = radius;
    plot8(px, py);
    // A circle wholly off the surface would walk for as long as its radius for nothing.
    const std::int64_t r = radius;
    const bool visible = cx + r >= 0 && cy + r >= 0 && cx - r < std::int64_t(l.limitX) &&
                         cy - r < std::int64_t(l.limitY);
    if (radius > 0 && visible) {
      do {
        if (d < 0) {
          d += 2 * px;
        } else {
          d += 2 * (px - py);
          --py;
        }
        ++px;
        plot8(px, py);
      } while (py > px);
    }
  }
  gfx2d::releaseLock();
}

void Ellipse(int x, int y, int xRadius, int yRadius) {
  if (gfx2d::lockCurrentSurface() && moduleState.core) {
    const gfx2d::PixelLock& l = moduleState.lock;
    const std::uint32_t ink = moduleState.core->inkForeground;
    const std::int64_t cx = x, cy = y;
    std::int64_t px = 0, py = yRadius;
    // Walks the angle and joins successive targets with unit steps, so the outline
    // has no gaps however large the radii.
    for (double t = 0.0; t < 2.0; t += 0.001) {
      const std::int64_t tx = std::int64_t(std::sin(t) * xRadius);
      const std::int64_t ty = std::int64_t(std::cos(t) * yRadius);
      while (px != tx || py != ty) {
        if (px != tx) px += px < tx ? 1 : -1;
        if (py != ty) py += py < ty ? 1 : -1;
        gfx2d::plot(l, cx + px, cy + py, ink);
        gfx2d::plot(l, cx + px, cy - py, ink);
        gfx2d::plot(l, cx - px, cy - py, ink);
        gfx2d::plot(l, cx - px, cy + py, ink);
      }
    }
  }
  gfx2d::releaseLock();
}

}  // namespace vexlor
