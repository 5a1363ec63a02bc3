// Mouse commands: position, movement, wheel, buttons, and the pointer itself.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "input/input_state.h"
#include "vexlor/input.h"

namespace vexlor {

namespace os = platform::os;

namespace {

// Display to client scale: value / (logical size / client size), in single precision as
// programs have always seen it. A collapsed client area or an unset size has no scale.
int toClient(int value, int logicalSize, int clientSize) {
  if (logicalSize <= 0 || clientSize <= 0) return value;
  const float ratio = static_cast<float>(logicalSize) / static_cast<float>(clientSize);
  const float scaled = static_cast<float>(value) / ratio;
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(std::fabs(scaled) <= kLimit))
    return scaled < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  return static_cast<int>(scaled);
}

}  // namespace

int MouseX() {
  input::readMouse();
  const CoreData* cd = input::inputState().core;
  return cd ? cd->mouseX : 0;
}

int MouseY() {
  input::readMouse();
  const CoreData* cd = input::inputState().core;
  return cd ? cd->mouseY : 0;
}

int MouseZ() {
  input::readMouse();
  return input::inputState().wheelTotal;
}

int MouseMoveX() {
  input::readMouse();
  return std::exchange(input::inputState().moveX, 0);
}

int MouseMoveY() {
  input::readMouse();
  return std::exchange(input::inputState().moveY, 0);
}

int MouseMoveZ() {
  input::readMouse();
  return std::exchange(input::inputState().moveZ, 0);
}

int MouseClick() {
  input::readMouse();
  auto& mouse = input::inputState().mouse;
  int bits = 0;
  for (int i = 0; i < 4; ++i)
    if (mouse.buttons[i] & platform::input::kHeld) bits |= 1 << i;
  mouse = platform::input::MouseState{};
  return bits;
}

void HideMouse() {
  CoreData* cd = input::inputState().core;
  if (!cd || cd->mousePointerShown != 1) return;
  cd->mousePointerShown = 0;
  platform::input::showPointer(false);
}

void ShowMouse() {
  CoreData* cd = input::inputState().core;
  if (!cd || cd->mousePointerShown != 0) return;
  cd->mousePointerShown = 1;
  platform::input::showPointer(true);
}

void PositionMouse(int x, int y) {
  CoreData* cd = input::inputState().core;
  if (!cd || !os::isWindow(cd->mainWindow)) return;
  const os::Rect client = os::clientRect(cd->mainWindow);
  const os::Rect outer = os::windowRect(cd->mainWindow);
  std::int64_t sx = toClient(x, cd->windowWidth, client.width());
  std::int64_t sy = toClient(y, cd->windowHeight, client.height());
  if (outer.height() != client.height()) {
    const int border = (outer.width() - client.width()) / 2;
    sy += outer.bottom - client.height() - border;
    sx += outer.left + border;
  } else {
    // A frameless window's client area starts at its corner.
    sx += outer.left;
    sy += outer.top;
  }
  auto clampInt = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  };
  // The program asked for a display position, and that is what MouseX and MouseY give
  // until the pointer moves again.
  cd->mouseX = x;
  cd->mouseY = y;
  platform::input::warpPointer(clampInt(sx), clampInt(sy));
}

void ChangeMouse(int cursor) {
  const CoreData* cd = input::inputState().core;
  if (cd && cd->SetMouseCursor) cd->SetMouseCursor(cursor);
}

}  // namespace vexlor
