// Window classes, windows and their procedures, geometry, text, style, show state,
// z-order, focus and invalidation: the part common to both backends.
#include <algorithm>
#include <cstring>

#include "platform/os/internal.h"

namespace vexlor::platform::os {

using detail::find;
using detail::state;
using detail::WindowRecord;

namespace detail {

// A window is top-level exactly when it lacks the child style, so an owned window with a parent
// but no child style still counts as top-level.
bool isTopLevel(const WindowRecord& w) { return !(w.style & style::kChild); }

// Frame thickness used when there is no SDL window: a caption or thick frame gives the fixed
// 8/30/8/8 edges, a bare border gives one pixel per side, and anything else gives no frame.
FrameEdges headlessFrame(std::uint32_t s) {
  const bool child = s & style::kChild;
  const bool popup = s & style::kPopup;
  // A plain overlapped window always gets a caption, as on the original platform.
  const bool caption = (s & style::kCaption) == style::kCaption || (!popup && !child);
  if (caption || (s & style::kThickFrame)) return {8, 30, 8, 8};
  if (s & style::kBorder) return {1, 1, 1, 1};
  return {};
}

// The client extent is the outer rectangle minus the frame edges, clamped at zero so a window
// smaller than its frame reports an empty client area instead of a negative one; SDL windows ask
// the backend instead.
void clientSize(WindowRecord& w, int& width, int& height) {
  if (w.sdlWindow) {
    sdl::clientSize(w, width, height);
    return;
  }
  const FrameEdges f = headlessFrame(w.style);
  width = std::max(0, w.outer.width() - f.left - f.right);
  height = std::max(0, w.outer.height() - f.top - f.bottom);
}

// The client area's top-left corner on screen, which in headless mode is the outer corner shifted
// by the left and top frame edges.
void clientOrigin(WindowRecord& w, int& x, int& y) {
  if (w.sdlWindow) {
    sdl::clientPosition(w, x, y);
    return;
  }
  const FrameEdges f = headlessFrame(w.style);
  x = w.outer.left + f.left;
  y = w.outer.top + f.top;
}

// Packs two coordinates into 32 bits as 16-bit fields, x low and y high; each keeps only its low
// 16 bits, so x = -1 becomes 0xFFFF and with y = 2 the result is 0x0002FFFF.
std::intptr_t packPoint(int x, int y) {
  const std::uint32_t v = (static_cast<std::uint32_t>(x) & 0xFFFFu) |
                          ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16);
  return static_cast<std::intptr_t>(v);
}

}  // namespace detail

namespace {

// Sizes use the same layout as points: width in the low half, height in the high half.
std::intptr_t packSize(int width, int height) { return detail::packPoint(width, height); }

// Erases every occurrence of the handle, so calling it for a window not in the list changes
// nothing.
void removeFromZOrder(WindowHandle h) {
  auto& z = state().zOrder;
  z.erase(std::remove(z.begin(), z.end(), h), z.end());
}

// Places a top-level window at the top or bottom of its band (topmost windows first).
void placeInZOrder(WindowRecord& w, bool top) {
  // Child windows never enter zOrder, so topLevelWindows and findWindow see only top-level
  // windows.
  if (!detail::isTopLevel(w)) return;
  removeFromZOrder(w.handle);
  auto& z = state().zOrder;
  std::size_t topmostCount = 0;
  for (WindowHandle h : z) {
    const WindowRecord* o = find(h);
    if (o && o->topmost) ++topmostCount;
  }
  // The topmost count excludes the window itself, since it was removed above. With z = [T1, T2, A,
  // B] where T1 and T2 are topmost, a normal window goes to index 2 for top and index 4 (the end)
  // for bottom, and a topmost one goes to 0 or 2.
  const std::size_t at = w.topmost ? (top ? 0 : topmostCount) : (top ? topmostCount : z.size());
  z.insert(z.begin() + static_cast<std::ptrdiff_t>(at), w.handle);
}

// Both values are measured before either message goes out: kMove carries the client origin, kSize
// the client extent.
void sendMoveAndSize(WindowHandle h) {
  WindowRecord* w = find(h);
  if (!w) return;
  int x = 0, y = 0, cw = 0, ch = 0;
  detail::clientOrigin(*w, x, y);
  detail::clientSize(*w, cw, ch);
  sendMessage(h, msg::kMove, 0, detail::packPoint(x, y));
  // The kMove handler may have destroyed the window, so the record is looked up again before its
  // flags are read.
  w = find(h);
  if (!w) return;
  // The kSize wparam is 2 for maximized, 1 for minimized and 0 otherwise; maximized wins if both
  // flags are set.
  const std::uintptr_t kind = w->maximized ? 2 : (w->minimized ? 1 : 0);
  sendMessage(h, msg::kSize, kind, packSize(cw, ch));
}

// Clamps negative widths and heights to zero, pushes the rectangle to the SDL window if there is
// one, then notifies; the result tells whether the window survived its handlers.
bool setOuter(WindowHandle h, const Rect& r, bool repaint) {
  WindowRecord* w = find(h);
  if (!w) return false;
  w->outer = Rect{r.left, r.top, r.left + std::max(0, r.width()), r.top + std::max(0, r.height())};
  if (w->sdlWindow) detail::sdl::applyGeometry(*w);
  sendMoveAndSize(h);
  if (repaint && isWindow(h)) invalidate(h, true);
  return isWindow(h);
}

}  // namespace

// ---- Classes ----------------------------------------------------------------------

bool registerClass(const WindowClass& cls) {
  // Names are unique: an empty name or one already registered is refused, and the existing entry
  // is left untouched.
  if (cls.name.empty()) return false;
  auto& classes = state().classes;
  if (classes.count(cls.name)) return false;
  classes[cls.name] = detail::WindowClassRecord{cls};
  return true;
}

// Also false for an unknown name; the in-use check scans every live window.
bool unregisterClass(const std::string& name) {
  auto& s = state();
  auto it = s.classes.find(name);
  if (it == s.classes.end()) return false;
  // A class in use stays registered, so its windows keep a valid procedure.
  for (auto& [h, w] : s.windows)
    if (w->className == name) return false;
  s.classes.erase(it);
  return true;
}

// ---- Windows ----------------------------------------------------------------------

WindowHandle createWindow(const std::string& className, const std::string& title,
                          std::uint32_t windowStyle, int x, int y, int width, int height,
                          WindowHandle parent) {
  // The record is filed and placed at the top of the z-order before anything else, so the SDL
  // window and the kCreate handler can already find it by handle; the requested show state is
  // applied last. Any failure returns 0.
  auto& s = state();
  auto cls = s.classes.find(className);
  if (cls == s.classes.end()) return 0;
  // A nonzero parent must exist, and a child-style window must have one.
  if (parent && !find(parent)) return 0;
  if ((windowStyle & style::kChild) && !parent) return 0;

  auto rec = std::make_unique<WindowRecord>();
  WindowRecord& w = *rec;
  // Handles step by 0x10 from nextHandle, so windows created one after another differ by 0x10.
  w.handle = s.nextHandle;
  s.nextHandle += 0x10;
  w.className = className;
  w.title = title;
  // kVisible and kMinimize live in the visible and minimized flags instead; the requested state is
  // replayed after kCreate through showWindow, which sends the matching show, activation and focus
  // messages.
  w.style = windowStyle & ~(style::kVisible | style::kMinimize);
  w.proc = cls->second.cls.proc;
  w.icon = cls->second.cls.icon;
  w.parent = parent;
  w.outer = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
  w.restoreOuter = w.outer;
  const WindowHandle h = w.handle;
  s.windows[h] = std::move(rec);
  s.creationOrder.push_back(h);
  placeInZOrder(w, true);

  // Only top-level windows get an SDL window; if creating it fails, the record is rolled back from
  // all three lists before any message has been sent.
  if (detail::isTopLevel(w) && detail::isSdl() && !detail::sdl::createWindow(w)) {
    removeFromZOrder(h);
    s.creationOrder.erase(std::remove(s.creationOrder.begin(), s.creationOrder.end(), h),
                          s.creationOrder.end());
    s.windows.erase(h);
    return 0;
  }

  if (sendMessage(h, msg::kCreate, 0, 0) == -1) {  // the procedure refused the window
    destroyWindow(h);
    return 0;
  }
  // The kCreate handler may have destroyed the window itself.
  if (!isWindow(h)) return 0;
  if (windowStyle & style::kMinimize) showWindow(h, show::kMinimized);
  else if (windowStyle & style::kVisible) showWindow(h, show::kShow);
  // Showing runs handlers that can destroy the window too, hence the final check.
  return isWindow(h) ? h : 0;
}

// Tears down depth-first: the window receives kDestroy first, then its children and owned
// top-level windows are destroyed recursively, and only then is its own record removed. The
// destroying flag makes a repeated call during this sequence, for example from a handler, return
// false instead of recursing.
bool destroyWindow(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w || w->destroying) return false;
  w->destroying = true;
  auto& s = state();
  sendMessage(window, msg::kDestroy, 0, 0);
  // childWindows returns a copy, so removals during the loop do not disturb the iteration.
  for (WindowHandle child : childWindows(window)) destroyWindow(child);
  // Owned windows go with their owner, as on the original platform.
  std::vector<WindowHandle> owned;
  // Owned windows are collected first because destroying them erases entries from the map being
  // walked.
  for (auto& [h, o] : s.windows)
    if (o->parent == window && detail::isTopLevel(*o)) owned.push_back(h);
  for (WindowHandle h : owned) destroyWindow(h);

  // Nested destroys have changed the map, so the pointer is refreshed before it is used.
  w = find(window);
  if (!w) return true;
  if (w->sdlWindow) detail::sdl::destroyWindow(*w);
  removeFromZOrder(window);
  s.creationOrder.erase(std::remove(s.creationOrder.begin(), s.creationOrder.end(), window),
                        s.creationOrder.end());
  // Focus and foreground are cleared without sending kKillFocus or kActivate to the dying window.
  if (s.focus == window) s.focus = 0;
  if (s.foreground == window) s.foreground = 0;
  // Messages still queued for the window would reach a dead handle.
  std::erase_if(s.queue, [window](const Message& m) { return m.window == window; });
  s.windows.erase(window);
  return true;
}

bool isWindow(WindowHandle window) { return window != 0 && find(window) != nullptr; }

// Only top-level windows, topmost band first, each band ordered front to back.
std::vector<WindowHandle> topLevelWindows() { return state().zOrder; }

// Returns direct children only, in creation order; owned top-level windows with the same parent
// are left out.
std::vector<WindowHandle> childWindows(WindowHandle parent) {
  std::vector<WindowHandle> out;
  if (!parent) return out;
  for (WindowHandle h : state().creationOrder) {
    const WindowRecord* w = find(h);
    if (w && w->parent == parent && !detail::isTopLevel(*w)) out.push_back(h);
  }
  return out;
}

// Walks the z-order, so only top-level windows match and the frontmost match wins; the title must
// match exactly, and an empty class name matches any class.
WindowHandle findWindow(const std::string& className, const std::string& title) {
  for (WindowHandle h : state().zOrder) {
    const WindowRecord* w = find(h);
    if (w && w->title == title && (className.empty() || w->className == className)) return h;
  }
  return 0;
}

// Returns the replaced procedure, or null for an unknown window; setting null makes sendMessage
// fall back to defWindowProc.
WindowProc setWindowProc(WindowHandle window, WindowProc proc) {
  WindowRecord* w = find(window);
  if (!w) return nullptr;
  WindowProc previous = w->proc;
  w->proc = proc;
  return previous;
}

WindowProc windowProc(WindowHandle window) {
  const WindowRecord* w = find(window);
  return w ? w->proc : nullptr;
}

std::intptr_t defWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                            std::intptr_t lparam) {
  WindowRecord* w = find(window);
  if (!w) return 0;
  switch (message) {
    // lparam carries a C string pointer, and null sets an empty title; returning 1 makes
    // setWindowText report success.
    case msg::kSetText: {
      const char* text = reinterpret_cast<const char*>(lparam);
      w->title = text ? text : "";
      if (w->sdlWindow) detail::sdl::setTitle(*w);
      return 1;
    }
    // wparam is the buffer capacity including the terminator: the title "Hello" with wparam 4
    // copies "Hel", writes a zero at index 3 and returns 3. A capacity of zero writes nothing.
    case msg::kGetText: {
      char* buffer = reinterpret_cast<char*>(lparam);
      if (!buffer || wparam == 0) return 0;
      const std::size_t n = std::min<std::size_t>(w->title.size(), wparam - 1);
      std::memcpy(buffer, w->title.data(), n);
      buffer[n] = 0;
      return static_cast<std::intptr_t>(n);
    }
    // By default a close destroys the window, so a procedure that does not forward kClose keeps
    // the window alive.
    case msg::kClose:
      destroyWindow(window);
      return 0;
    // Painting through the default procedure clears both the invalid and the erase flags.
    case msg::kPaint:
      validate(window);
      return 0;
    default:
      return 0;
  }
}

// Calls the procedure directly, without the queue; a window without a procedure goes to
// defWindowProc, and an unknown handle returns 0 without calling anything.
std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam) {
  const WindowRecord* w = find(window);
  if (!w) return 0;
  WindowProc proc = w->proc ? w->proc : defWindowProc;
  return proc(window, message, wparam, lparam);
}

// ---- Geometry, text, style and state ----------------------------------------------

Rect windowRect(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w) return {};
  if (w->sdlWindow) return detail::sdl::outerRect(*w);
  return w->outer;
}

// Always anchored at 0,0; the client area's screen position comes from detail::clientOrigin.
Rect clientRect(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w) return {};
  int cw = 0, ch = 0;
  detail::clientSize(*w, cw, ch);
  return Rect{0, 0, cw, ch};
}

// Always uses the headless frame, even with the SDL backend, so callers can add these extras to a
// wanted client size to get an outer size.
void frameSize(std::uint32_t windowStyle, int& extraWidth, int& extraHeight) {
  const detail::FrameEdges f = detail::headlessFrame(windowStyle);
  extraWidth = f.left + f.right;
  extraHeight = f.top + f.bottom;
}

// Width and height become the right and bottom edges here; negative values are clamped in
// setOuter.
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
  return setOuter(window, Rect{x, y, x + width, y + height}, repaint);
}

bool setWindowPosition(WindowHandle window, int x, int y) {
  const Rect r = windowRect(window);
  if (!isWindow(window)) return false;
  return setOuter(window, Rect{x, y, x + r.width(), y + r.height()}, true);
}

bool setWindowSize(WindowHandle window, int width, int height) {
  const Rect r = windowRect(window);
  if (!isWindow(window)) return false;
  return setOuter(window, Rect{r.left, r.top, r.left + width, r.top + height}, true);
}

// Goes through the window procedure, which may intercept the change; success means the procedure
// returned nonzero.
bool setWindowText(WindowHandle window, const std::string& text) {
  if (!isWindow(window)) return false;
  return sendMessage(window, msg::kSetText, 0, reinterpret_cast<std::intptr_t>(text.c_str())) != 0;
}

// Reads the stored title directly, without sending kGetText.
std::string windowText(WindowHandle window) {
  const WindowRecord* w = find(window);
  return w ? w->title : std::string();
}

// The visible and minimized bits come from the state flags rather than the stored style, so they
// reflect what showWindow did.
std::uint32_t windowStyle(WindowHandle window) {
  const WindowRecord* w = find(window);
  if (!w) return 0;
  std::uint32_t s = w->style;
  if (w->visible) s |= style::kVisible;
  if (w->minimized) s |= style::kMinimize;
  return s;
}

// As in createWindow, visibility and minimization cannot be set through the style; they change
// only through showWindow.
bool setWindowStyle(WindowHandle window, std::uint32_t windowStyle) {
  WindowRecord* w = find(window);
  if (!w) return false;
  // The outer rectangle stays; the client area follows the new frame.
  w->style = windowStyle & ~(style::kVisible | style::kMinimize);
  if (w->sdlWindow) detail::sdl::applyStyle(*w);
  // Only a repaint is requested; no kMove or kSize is sent, even though the client size may
  // change.
  invalidate(window, true);
  return true;
}

// Returns the visibility before the call. Hiding drops activation and focus; every other command
// updates the minimized and maximized flags, makes the window visible, and activates a top-level
// window unless the command asks otherwise.
bool showWindow(WindowHandle window, int showCommand) {
  WindowRecord* w = find(window);
  if (!w) return false;
  const bool wasVisible = w->visible;
  auto& s = state();
  if (showCommand == show::kHide) {
    // Hiding a window that is already hidden sends nothing and returns false.
    if (!wasVisible) return false;
    w->visible = false;
    if (w->sdlWindow) detail::sdl::show(*w, showCommand);
    sendMessage(window, msg::kShowWindow, 0, 0);
    if (s.foreground == window) {
      s.foreground = 0;
      sendMessage(window, msg::kActivate, kInactive, 0);
    }
    if (s.focus == window) setFocus(0);
    return true;
  }

  bool activate = true;
  bool sized = false;
  switch (showCommand) {
    case show::kMinimized:
    case show::kMinimize:
    case show::kMinNoActive:
      // restoreOuter is saved only when leaving the normal state, so going from minimized to
      // maximized keeps the normal rectangle.
      if (!w->minimized && !w->maximized) w->restoreOuter = w->outer;
      w->minimized = true;
      // Of the three minimize commands, only kMinimized activates the window.
      activate = showCommand == show::kMinimized;
      break;
    case show::kMaximize:
      if (!w->minimized && !w->maximized) w->restoreOuter = w->outer;
      w->minimized = false;
      // Maximizing a window that is already maximized neither resizes it nor sends kMove and kSize
      // again.
      if (!w->maximized) {
        w->maximized = true;
        w->outer = workArea();
        sized = true;
      }
      break;
    case show::kNormal:
    case show::kRestore:
    case show::kDefault:
    case show::kNoActivate:
      if (w->minimized || w->maximized) {
        // Leaving the minimized state copies restoreOuter back without kMove or kSize; only
        // leaving the maximized state counts as a resize.
        sized = w->maximized;
        w->minimized = w->maximized = false;
        w->outer = w->restoreOuter;
      }
      activate = showCommand != show::kNoActivate;
      break;
    case show::kShowNA:
      activate = false;
      break;
    default:  // kShow and anything else: show in the current state
      break;
  }
  w->visible = true;
  if (w->sdlWindow) detail::sdl::show(*w, showCommand);
  if (!wasVisible) sendMessage(window, msg::kShowWindow, 1, 0);
  if (sized && isWindow(window)) sendMoveAndSize(window);
  // If a handler destroyed the window, the earlier visibility is still returned.
  if (!isWindow(window)) return wasVisible;
  if (!wasVisible || sized) invalidate(window, true);
  // Child windows are never activated or focused by showing them.
  if (activate && detail::isTopLevel(*find(window))) {
    if (s.foreground == window) {
      // Already active: the show still reports activation, as a fresh show would.
      placeInZOrder(*find(window), true);
    } else {
      setForegroundWindow(window);
    }
    if (isWindow(window) && s.focus != window) setFocus(window);
  }
  return wasVisible;
}

bool isVisible(WindowHandle window) {
  const WindowRecord* w = find(window);
  return w && w->visible;
}

bool isMinimized(WindowHandle window) {
  const WindowRecord* w = find(window);
  return w && w->minimized;
}

bool isMaximized(WindowHandle window) {
  const WindowRecord* w = find(window);
  return w && w->maximized;
}

// Raises the window to the top of its band on every call, but sends activation messages only when
// the foreground actually changes: the old window gets kInactive with the new handle, then the new
// one gets kActive with the old handle.
bool setForegroundWindow(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w || !detail::isTopLevel(*w)) return false;
  auto& s = state();
  placeInZOrder(*w, true);
  if (w->sdlWindow && w->visible) detail::sdl::raise(*w);
  if (s.foreground == window) return true;
  const WindowHandle previous = s.foreground;
  s.foreground = window;
  if (previous) sendMessage(previous, msg::kActivate, kInactive, static_cast<std::intptr_t>(window));
  // The old window's handler may have destroyed the new one; in that case no kActive is sent and
  // false is returned.
  if (!isWindow(window)) return false;
  sendMessage(window, msg::kActivate, kActive, static_cast<std::intptr_t>(previous));
  if (isWindow(window) && s.focus != window) setFocus(window);
  return isWindow(window);
}

WindowHandle foregroundWindow() { return state().foreground; }

// Passing 0 clears the focus. The old window gets kKillFocus with the new handle as wparam, then
// the new one gets kSetFocus with the old handle; refocusing the same window sends nothing.
// Returns the previous focus, or 0 for an unknown handle.
WindowHandle setFocus(WindowHandle window) {
  auto& s = state();
  if (window && !isWindow(window)) return 0;
  const WindowHandle previous = s.focus;
  if (previous == window) return previous;
  s.focus = window;
  if (previous) sendMessage(previous, msg::kKillFocus, window, 0);
  if (window) sendMessage(window, msg::kSetFocus, previous, 0);
  return previous;
}

WindowHandle focusWindow() { return state().focus; }

// Only Top raises a visible SDL window; Topmost and NoTopmost change the backend's topmost
// setting, and NoTopmost puts the window at the top of the normal band.
bool setZOrder(WindowHandle window, ZOrder order) {
  WindowRecord* w = find(window);
  if (!w || !detail::isTopLevel(*w)) return false;
  switch (order) {
    case ZOrder::Top:
      placeInZOrder(*w, true);
      if (w->sdlWindow && w->visible) detail::sdl::raise(*w);
      break;
    case ZOrder::Bottom:
      placeInZOrder(*w, false);
      break;
    case ZOrder::Topmost:
      w->topmost = true;
      placeInZOrder(*w, true);
      if (w->sdlWindow) detail::sdl::setTopmost(*w, true);
      break;
    case ZOrder::NoTopmost:
      w->topmost = false;
      placeInZOrder(*w, true);
      if (w->sdlWindow) detail::sdl::setTopmost(*w, false);
      break;
  }
  return true;
}

bool isTopmost(WindowHandle window) {
  const WindowRecord* w = find(window);
  return w && w->topmost;
}

// Replaces the icon copied from the class at creation; the class itself keeps its icon.
void setWindowIcon(WindowHandle window, IconHandle icon) {
  WindowRecord* w = find(window);
  if (!w) return;
  w->icon = icon;
  if (w->sdlWindow) detail::sdl::setIcon(*w, icon);
}

IconHandle windowIcon(WindowHandle window) {
  const WindowRecord* w = find(window);
  return w ? w->icon : 0;
}

// ---- System keys --------------------------------------------------------------------

void setSystemKeysBlocked(bool blocked) {
  // Stored in the state and applied as a keyboard grab to every existing SDL window.
  detail::State& s = state();
  s.systemKeysBlocked = blocked;
  for (auto& [handle, w] : s.windows)
    if (w->sdlWindow) detail::sdl::setKeyboardGrab(*w, blocked);
}

bool systemKeysBlocked() { return state().systemKeysBlocked; }

// ---- Desktop clipboard ----------------------------------------------------------------

bool setDesktopClipboardText(const std::string& utf8) {
  // Both desktop clipboard calls fail immediately without the SDL backend.
  return detail::isSdl() && detail::sdl::setClipboardText(utf8);
}

bool desktopClipboardText(std::string& utf8) {
  return detail::isSdl() && detail::sdl::clipboardText(utf8);
}

// ---- Invalidation -----------------------------------------------------------------

void invalidate(WindowHandle window, bool erase) {
  // Only marks the window; the erase request accumulates until validate or updateWindow clears it,
  // and painting happens in updateWindow.
  WindowRecord* w = find(window);
  if (!w) return;
  w->invalid = true;
  w->erase = w->erase || erase;
}

void validate(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w) return;
  w->invalid = false;
  w->erase = false;
}

// Does nothing for a window that is already valid; otherwise sends kEraseBackground if an erase
// was requested, then kPaint.
void updateWindow(WindowHandle window) {
  WindowRecord* w = find(window);
  if (!w || !w->invalid) return;
  if (w->erase) {
    // Cleared before sending, so an erase requested again by the handler is kept.
    w->erase = false;
    sendMessage(window, msg::kEraseBackground, 0, 0);
  }
  w = find(window);
  if (!w) return;
  // Marked valid before the call, so one update yields one paint even when the
  // procedure does not validate.
  w->invalid = false;
  sendMessage(window, msg::kPaint, 0, 0);
}

// ---- Screen -----------------------------------------------------------------------

int screenWidth() { return detail::isSdl() ? detail::sdl::screenWidth() : state().screenWidth; }

int screenHeight() { return detail::isSdl() ? detail::sdl::screenHeight() : state().screenHeight; }

// The headless default leaves out 40 rows at the bottom, so a 1024x768 screen gives Rect{0, 0,
// 1024, 728}; after setWorkArea, the stored area is used from then on.
Rect workArea() {
  if (detail::isSdl()) return detail::sdl::workArea();
  auto& s = state();
  if (s.workAreaSet) return s.workArea;
  return Rect{0, 0, s.screenWidth, std::max(0, s.screenHeight - 40)};
}

namespace headless {

// Non-positive sizes are ignored and the previous size stays.
void setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  state().screenWidth = width;
  state().screenHeight = height;
}

// The area is used exactly as given, even if the screen size changes later.
void setWorkArea(const Rect& area) {
  state().workArea = area;
  state().workAreaSet = true;
}

}  // namespace headless

}  // namespace vexlor::platform::os
