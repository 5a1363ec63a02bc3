/*
 * An X client that views windows from outside the engine. Each Client holds one Display
 * connection, opened in the constructor and closed in the destructor. Every method returns 0 or
 * false when that connection is missing or the window id is 0. find walks the window tree from the
 * root by title, while geometry and read query a window's attributes and position or contents.
 * focus and requestClose sync, so the server has handled their requests before they return.
 * waitFor polls a condition every 20 ms until a deadline.
 */
#include "x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace vexlor::testing::x {

namespace {

// The windows looked at belong to another process and may go away at any moment; Xlib's
// default handler would end the test program on the error that follows. Calls report
// failure instead.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// Searches depth first: w's own name is checked before its children, and the search stops at the
// first match. A name that cannot be fetched simply fails to match.
WindowId findIn(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  // Below the root when a window manager has framed it.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  WindowId found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = findIn(d, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// Bits of one colour channel as 0..255, whatever the visual's masks.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  // A zero mask returns 0 so the shift loop below cannot run forever and max cannot be 0. For
  // example, with mask 0xF800 the shift is 11 and max is 31, so a channel value of 16 becomes 16 *
  // 255 / 31 = 131.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

Client::Client() {
  // Xlib's error handler is process-wide, so setting it here also covers errors on every other
  // connection in the program.
  XSetErrorHandler(ignoreError);
  display_ = XOpenDisplay(nullptr);
}

Client::~Client() {
  if (display_) XCloseDisplay(display_);
}

WindowId Client::find(const std::string& title) {
  if (!display_) return 0;
  return findIn(display_, DefaultRootWindow(display_), title);
}

bool Client::geometry(WindowId window, Geometry& out) {
  if (!display_ || !window) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, window, &a)) return false;
  Window child = 0;
  int x = 0, y = 0;
  // Translating the window's origin to root coordinates gives its screen position even when a
  // frame has reparented it. The attributes' own x and y are relative to the parent.
  if (!XTranslateCoordinates(display_, window, a.root, 0, 0, &x, &y, &child)) return false;
  out = Geometry{x, y, a.width, a.height, a.map_state == IsViewable};
  return true;
}

bool Client::read(WindowId window, Image& out) {
  if (!display_ || !window) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, window, &a) || a.map_state != IsViewable) return false;
  // Fetches the whole window in one request. The output fields are written only after this
  // succeeds, so on failure out stays as it was.
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return false;
  out.width = a.width;
  out.height = a.height;
  out.pixels.assign(static_cast<std::size_t>(a.width) * a.height, 0);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      out.pixels[static_cast<std::size_t>(y) * a.width + x] =
          channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
          channel(p, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return true;
}

bool Client::focus(WindowId window) {
  if (!display_ || !window) return false;
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  // The sync makes the server handle the focus request before the focus is queried, so the result
  // reflects it.
  XSync(display_, False);
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display_, &focused, &revert);
  return focused == window;
}

bool Client::requestClose(WindowId window) {
  if (!display_ || !window) return false;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the event to the client that created the window, which is the
  // engine. The sync delivers it before the caller starts pumping.
  const bool sent = XSendEvent(display_, window, False, NoEventMask, &e) != 0;
  XSync(display_, False);
  return sent;
}

// done is always called at least once, even with a timeout of 0. The deadline is checked only
// after a failed call, so a condition that holds at the first check returns true.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vexlor::testing::x
