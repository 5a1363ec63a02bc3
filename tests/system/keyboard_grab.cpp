// Another X client trying to take the keyboard (Xlib's names clash with GoogleTest's, so
// they stay in this file).
#include <X11/Xlib.h>

namespace vexlor::testing {

bool keyboardTakenByAnother() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const int r =
      XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (r == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XCloseDisplay(d);
  return r == AlreadyGrabbed;
}

}  // namespace vexlor::testing
