// The frame bracket: begin scene, end scene and present (around the present hole and
// the cut-out rectangles other modules leave to themselves), and recovery from a lost
// device.
#include <algorithm>
#include <vector>

#include "display/display_module.h"

namespace vexlor::display {

namespace os = platform::os;

namespace {

struct Box {
  int left, top, right, bottom;
  bool empty() const { return right <= left || bottom <= top; }
};

bool inside(const Box& a, const Box& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

bool overlaps(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The area minus the cut-outs, as rectangles: each cut-out splits every rectangle it
// overlaps into the parts above, left of, right of and below it.
std::vector<Box> splitAround(const Box& area, const std::vector<Box>& cutOuts) {
  std::vector<Box> pieces{area};
  for (const Box& c : cutOuts) {
    std::vector<Box> next;
    for (const Box& r : pieces) {
      if (!overlaps(r, c)) {
        next.push_back(r);
        continue;
      }
      const int top = std::max(r.top, c.top), bottom = std::min(r.bottom, c.bottom);
      const Box parts[] = {{r.left, r.top, r.right, c.top},
                           {r.left, top, c.left, bottom},
                           {c.right, top, r.right, bottom},
                           {r.left, c.bottom, r.right, r.bottom}};
      for (const Box& p : parts) {
        const Box clipped{std::max(p.left, r.left), std::max(p.top, r.top),
                          std::min(p.right, r.right), std::min(p.bottom, r.bottom)};
        if (!clipped.empty()) next.push_back(clipped);
      }
    }
    pieces = std::move(next);
  }
  return pieces;
}

// Presents one source rectangle of the display to its scaled place in the window.
gpu::Result presentPart(const Box& source, float scaleX, float scaleY) {
  DisplayState& s = displayState();
  if (source.empty()) return gpu::kOk;
  const gpu::Rect src{source.left, source.top, source.right, source.bottom};
  const gpu::Rect dst{int(float(source.left) * scaleX), int(float(source.top) * scaleY),
                      int(float(source.right) * scaleX), int(float(source.bottom) * scaleY)};
  if (dst.right <= dst.left || dst.bottom <= dst.top) return gpu::kOk;
  return s.device->present(&src, &dst, s.mainWindow);
}

bool lostResult(gpu::Result r) { return r == gpu::kDeviceLost || r == gpu::kDeviceNotReset; }

}  // namespace

void BeginScene() {
  DisplayState& s = displayState();
  s.sceneBegunSinceQuery = true;
  if (s.embedded && s.coreWindow && s.coreWindow != s.mainWindow &&
      os::isVisible(s.coreWindow))
    os::showWindow(s.coreWindow, os::show::kHide);
  if (s.device && gpu::succeeded(s.device->beginScene())) s.sceneOpen = true;
}

void EndScene() {
  DisplayState& s = displayState();
  if (!s.device || !s.sceneOpen) return;
  s.device->endScene();
  s.sceneOpen = false;
}

void Present() {
  DisplayState& s = displayState();
  if (!s.device || s.displayWidth < 1 || s.displayHeight < 1) return;
  const CoreData* cd = s.core;
  const os::Rect client = os::clientRect(s.mainWindow);
  const float scaleX = float(client.width()) / float(s.displayWidth);
  const float scaleY = float(client.height()) / float(s.displayHeight);
  const Box area{0, 0, s.displayWidth, s.displayHeight};

  gpu::Result result = gpu::kOk;
  auto part = [&](const Box& source) {
    const gpu::Result r = presentPart(source, scaleX, scaleY);
    if (gpu::failed(r) && gpu::succeeded(result)) result = r;
  };

  if (cd && cd->cutOutCount > 0 && cd->cutOuts) {
    std::vector<Box> all;
    for (int i = 0; i < cd->cutOutCount; ++i) {
      const RectInts& r = cd->cutOuts[i];
      all.push_back({r.left, r.top, r.right, r.bottom});
    }
    // A cut-out lying wholly inside another one changes nothing.
    std::vector<Box> kept;
    for (std::size_t i = 0; i < all.size(); ++i) {
      bool covered = false;
      for (std::size_t j = 0; j < all.size() && !covered; ++j) {
        if (i == j) continue;
        // Of two equal cut-outs the first one stays.
        covered = inside(all[i], all[j]) && !(inside(all[j], all[i]) && j > i);
      }
      if (!covered) kept.push_back(all[i]);
    }
    for (const Box& piece : splitAround(area, kept)) part(piece);
  } else if (cd && cd->presentHole.right != 0) {
    const RectInts& h = cd->presentHole;
    const int top = std::max(h.top, 0), bottom = std::min(h.bottom, s.displayHeight);
    part({0, 0, s.displayWidth, std::min(h.top, s.displayHeight)});
    part({0, top, std::min(h.left, s.displayWidth), bottom});
    part({std::max(h.right, 0), top, s.displayWidth, bottom});
    part({0, std::max(h.bottom, 0), s.displayWidth, s.displayHeight});
  } else if (s.excessX != 0 || s.excessY != 0) {
    // The requested size fills the window although the mode is larger.
    const gpu::Rect src{0, 0, s.displayWidth, s.displayHeight};
    result = s.device->present(&src, nullptr, s.mainWindow);
  } else {
    result = s.device->present(nullptr, nullptr, s.mainWindow);
  }
  if (lostResult(result)) CheckDevice();
}

void CheckDevice() {
  DisplayState& s = displayState();
  if (!s.device) return;
  const gpu::Result r = s.device->testCooperativeLevel();
  if (r == gpu::kDeviceLost) {
    s.deviceLost = true;  // later frames try again
    return;
  }
  if (r == gpu::kDeviceNotReset) {
    if (ChangeMode(s.displayWidth, s.displayHeight, s.displayDepth)) s.deviceLost = false;
  }
}

}  // namespace vexlor::display
