// The pointer: its display counter and moving it.
#include "platform/input/input_state.h"

namespace vexlor::platform::input {

int showPointer(bool show) { return os::showCursor(show); }

void warpPointer(int screenX, int screenY) {
  os::setCursorPosition(screenX, screenY);
  // The motion message a warp causes lands where the pointer already is: no movement.
  auto& s = detail::state();
  s.pointerX = screenX;
  s.pointerY = screenY;
}

}  // namespace vexlor::platform::input
