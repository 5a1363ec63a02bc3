// Presenting the back buffer to the window, paced by the presentation interval, through
// the gamma ramp.
#include <algorithm>

#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/pixel_format.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu::soft {

namespace {
constexpr double kFrameMs = 1000.0 / 60.0;
}

Result SoftwareDevice::present(const Rect* source, const Rect* dest, std::uintptr_t windowOverride) {
  if (lost_ != LostState::None) return kDeviceLost;
  if (params_.swapEffect != SwapEffect::Copy && (source || dest)) return kInvalidCall;
  Surface& back = *backBuffers_[0];
  Rect sr = source ? *source : Rect{0, 0, std::int32_t(back.width()), std::int32_t(back.height())};
  if (sr.left < 0 || sr.top < 0 || sr.left >= sr.right || sr.top >= sr.bottom ||
      std::uint32_t(sr.right) > back.width() || std::uint32_t(sr.bottom) > back.height())
    return kInvalidCall;
  std::uintptr_t window = windowOverride ? windowOverride
                                         : (params_.deviceWindow ? params_.deviceWindow : focusWindow_);
  if (!os::isWindow(window)) return kInvalidCall;
  os::Rect dr = dest ? os::Rect{dest->left, dest->top, dest->right, dest->bottom} : os::clientRect(window);

  // Pacing: interval n waits for the n-th 60 Hz tick after the last present.
  std::uint32_t interval = params_.presentationInterval;
  int ticks = interval == kPresentIntervalImmediate ? 0
            : interval == kPresentIntervalTwo       ? 2
            : interval == kPresentIntervalThree     ? 3
            : interval == kPresentIntervalFour      ? 4
                                                    : 1;
  if (ticks > 0) {
    double now = double(os::tickCount());
    // A schedule further ahead than the interval means the clock jumped back: start over
    // rather than stall. (The slack absorbs rounding of the fractional frame length.)
    if (nextPresentMs_ - now > ticks * kFrameMs + 1.0) nextPresentMs_ = -1.0;
    if (nextPresentMs_ >= 0 && now < nextPresentMs_) {
      os::sleepMs(unsigned(nextPresentMs_ - now + 0.999));
      now = double(os::tickCount());
    }
    nextPresentMs_ = std::max(now, nextPresentMs_) + ticks * kFrameMs;
  }

  // The window layer takes 32-bit pixels; other formats and a non-identity ramp go
  // through a converted copy of the source rectangle (the back buffer stays as drawn).
  bool direct = gammaIdentity_ && (back.format() == Format::X8R8G8B8 || back.format() == Format::A8R8G8B8);
  os::Rect osSource{sr.left, sr.top, sr.right, sr.bottom};
  if (direct) {
    os::presentPixels(window, reinterpret_cast<const std::uint32_t*>(back.data()), int(back.width()),
                      int(back.height()), int(back.pitch()), osSource, dr);
  } else {
    int w = sr.width(), h = sr.height();
    presentScratch_.resize(std::size_t(w) * h);
    int bpp = bytesPerPixel(back.format());
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = back.row(std::uint32_t(sr.top + y)) + std::size_t(sr.left) * bpp;
      std::uint32_t* out = presentScratch_.data() + std::size_t(y) * w;
      for (int x = 0; x < w; ++x, row += bpp) {
        std::uint32_t c = readPixel(back.format(), row);
        if (!gammaIdentity_) {
          c = 0xFF000000U | std::uint32_t(gamma_.red[(c >> 16) & 255] >> 8) << 16 |
              std::uint32_t(gamma_.green[(c >> 8) & 255] >> 8) << 8 | (gamma_.blue[c & 255] >> 8);
        }
        out[x] = c;
      }
    }
    os::presentPixels(window, presentScratch_.data(), w, h, w * 4, os::Rect{0, 0, w, h}, dr);
  }
  ++stats_.presents;
  return kOk;
}

}  // namespace vexlor::platform::gpu::soft
