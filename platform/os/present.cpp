// Presenting pixels: the source rectangle of an image is scaled (nearest sampling) into
// the destination rectangle of the window's client-sized frame, which both backends keep.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/os/internal.h"

namespace vexlor::platform::os {

namespace detail {

void fitFrame(WindowRecord& w, int clientWidth, int clientHeight) {
  clientWidth = std::max(0, clientWidth);
  clientHeight = std::max(0, clientHeight);
  if (clientWidth == w.frameWidth && clientHeight == w.frameHeight) return;
  std::vector<std::uint32_t> fresh(static_cast<std::size_t>(clientWidth) * clientHeight, 0);
  const int keepW = std::min(clientWidth, w.frameWidth);
  const int keepH = std::min(clientHeight, w.frameHeight);
  for (int y = 0; y < keepH; ++y)
    std::memcpy(&fresh[static_cast<std::size_t>(y) * clientWidth],
                &w.frame[static_cast<std::size_t>(y) * w.frameWidth],
                static_cast<std::size_t>(keepW) * 4);
  w.frame = std::move(fresh);
  w.frameWidth = clientWidth;
  w.frameHeight = clientHeight;
}

void composeFrame(WindowRecord& w, const std::uint32_t* pixels, int width, int height,
                  int pitchBytes, const Rect& source, const Rect& destination) {
  int cw = 0, ch = 0;
  clientSize(w, cw, ch);
  fitFrame(w, cw, ch);
  if (!pixels || width <= 0 || height <= 0) return;
  if (std::abs(static_cast<long long>(pitchBytes)) < static_cast<long long>(width) * 4) return;

  // An all-zero rectangle stands for the whole image or the whole client area.
  const Rect whole{};
  const Rect src = source == whole ? Rect{0, 0, width, height} : source;
  const Rect dst = destination == whole ? Rect{0, 0, cw, ch} : destination;
  if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return;

  const auto* base = reinterpret_cast<const unsigned char*>(pixels);
  const int x0 = std::max(dst.left, 0), x1 = std::min(dst.right, cw);
  const int y0 = std::max(dst.top, 0), y1 = std::min(dst.bottom, ch);
  const long long sw = src.width(), sh = src.height();
  const long long dw = dst.width(), dh = dst.height();
  if (x0 >= x1) return;
  // Sample at the centre of the destination pixel: column x reads source column
  // src.left + ((2 (x - dst.left) + 1) sw) / (2 dw), which is a plain offset when the
  // widths match. The columns are worked out once, not per row.
  const bool sameWidth = sw == dw;
  int first = x0, last = x1;  // destination columns whose source lies inside the image
  if (sameWidth) {
    first = int(std::max<long long>(x0, dst.left - src.left));
    last = int(std::min<long long>(x1, dst.left - src.left + width));
  } else {
    w.columns.resize(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x)
      w.columns[std::size_t(x - x0)] = src.left + ((2LL * (x - dst.left) + 1) * sw) / (2 * dw);
  }
  for (int y = y0; y < y1; ++y) {
    const long long sy = src.top + ((2LL * (y - dst.top) + 1) * sh) / (2 * dh);
    if (sy < 0 || sy >= height) continue;  // outside the image: keep what was there
    const auto* row = reinterpret_cast<const std::uint32_t*>(base + sy * pitchBytes);
    std::uint32_t* out = &w.frame[static_cast<std::size_t>(y) * cw];
    if (sameWidth) {
      if (first < last)
        std::memcpy(out + first, row + (first - dst.left + src.left), sizeof(std::uint32_t) * std::size_t(last - first));
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      const long long sx = w.columns[std::size_t(x - x0)];
      if (sx < 0 || sx >= width) continue;
      out[x] = row[sx];
    }
  }
}

}  // namespace detail

void presentPixels(WindowHandle window, const std::uint32_t* pixels, int width, int height,
                   int pitchBytes, const Rect& source, const Rect& destination) {
  detail::WindowRecord* w = detail::find(window);
  if (!w) return;
  detail::composeFrame(*w, pixels, width, height, pitchBytes, source, destination);
  if (w->sdlWindow) detail::sdl::present(*w);
}

bool lastFrame(WindowHandle window, std::vector<std::uint32_t>& pixels, int& width,
               int& height) {
  detail::WindowRecord* w = detail::find(window);
  if (!w) return false;
  int cw = 0, ch = 0;
  detail::clientSize(*w, cw, ch);
  detail::fitFrame(*w, cw, ch);
  pixels = w->frame;
  width = w->frameWidth;
  height = w->frameHeight;
  return true;
}

}  // namespace vexlor::platform::os
