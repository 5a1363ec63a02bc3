// The sdl backend: real desktop windows through SDL2 (X11 or Wayland). SDL events become
// messages with the original platform's key codes and lparam layouts.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/os/internal.h"

namespace vexlor::platform::os::detail::sdl {

namespace {

// Video start-up is tried once: after a failed SDL_InitSubSystem, every later initVideo call
// returns false at once instead of trying again.
bool gTried = false;
// True only between a successful initVideo and shutdown. The cursor, mouse and pump functions test
// it, so they do nothing once the exit handler has run.
bool gReady = false;
// The lparam of the latest key down. postText reuses it for the character messages that SDL text
// input produces, so a character carries its key's lparam. Before any key has gone down it is 1.
std::intptr_t gLastKeyLParam = 1;

// At exit the native windows and cursors go; SDL itself stays loaded, so what the
// display libraries keep cached is still theirs (and attributable) when the process ends.
void shutdown() {
  // Runs from atexit and releases every native window and cursor. gReady drops last, so the cursor
  // frees that releaseAllCursors triggers still reach SDL.
  for (auto& [h, w] : state().windows) destroyWindow(*w);
  releaseAllCursors();
  gReady = false;
}

// The frame's thickness on each side of the client area. known is false both before the window
// manager reports a frame and for a window without one.
struct Borders {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool known = false;
};

Borders borders(WindowRecord& w) {
  Borders b;
  if (!w.sdlWindow) return b;
  // SDL fills top, left, bottom, right in that order. A frame that reads all zeros counts as
  // unknown, so an unmapped window is never mistaken for a measured borderless one. On an error
  // the record is reset to zeros and unknown.
  if (SDL_GetWindowBordersSize(w.sdlWindow, &b.top, &b.left, &b.bottom, &b.right) == 0) {
    b.known = b.top || b.left || b.bottom || b.right;
  } else {
    b = Borders{};
  }
  return b;
}

// A style counts as decorated when the headless frame model gives it a top edge taller than one
// pixel. A popup with a zero frame therefore becomes an SDL borderless window.
bool decorated(std::uint32_t s) {
  const FrameEdges f = headlessFrame(s);
  return f.top > 1;
}

// The SDL window ID is turned into the SDL window, and then every window record is searched
// linearly for it. Events for windows that have no record here return null and are dropped by the
// callers.
WindowRecord* recordFor(std::uint32_t windowID) {
  SDL_Window* win = SDL_GetWindowFromID(windowID);
  if (!win) return nullptr;
  for (auto& [h, w] : state().windows)
    if (w->sdlWindow == win) return w.get();
  return nullptr;
}

// Keys go to the focus window when it belongs to the window SDL names.
WindowHandle keyTarget(WindowRecord& w) {
  WindowHandle f = state().focus;
  // The walk goes up from the focus window through its parents. If it reaches w, the focus lies
  // inside w's tree and keeps the keys; otherwise w itself gets them. The depth cap of 64 stops
  // the walk on a parent chain that loops.
  for (int depth = 0; f && depth < 64; ++depth) {
    if (f == w.handle) return state().focus;
    const WindowRecord* r = find(f);
    f = r ? r->parent : 0;
  }
  return w.handle;
}

struct ScancodeEntry {
  SDL_Scancode scancode;
  std::uint16_t vk;
};

constexpr std::uint16_t kOem102 = 0xE2;

// Searched linearly by keyInfoForEvent with no early exit, so the last matching entry wins.
// Backslash and the non-US hash key both map to kOem5.
constexpr ScancodeEntry kScancodeTable[] = {
    {SDL_SCANCODE_RETURN, vk::kReturn},
    {SDL_SCANCODE_ESCAPE, vk::kEscape},
    {SDL_SCANCODE_BACKSPACE, vk::kBack},
    {SDL_SCANCODE_TAB, vk::kTab},
    {SDL_SCANCODE_SPACE, vk::kSpace},
    {SDL_SCANCODE_MINUS, vk::kOemMinus},
    {SDL_SCANCODE_EQUALS, vk::kOemPlus},
    {SDL_SCANCODE_LEFTBRACKET, vk::kOem4},
    {SDL_SCANCODE_RIGHTBRACKET, vk::kOem6},
    {SDL_SCANCODE_BACKSLASH, vk::kOem5},
    {SDL_SCANCODE_NONUSHASH, vk::kOem5},
    {SDL_SCANCODE_SEMICOLON, vk::kOem1},
    {SDL_SCANCODE_APOSTROPHE, vk::kOem7},
    {SDL_SCANCODE_GRAVE, vk::kOem3},
    {SDL_SCANCODE_COMMA, vk::kOemComma},
    {SDL_SCANCODE_PERIOD, vk::kOemPeriod},
    {SDL_SCANCODE_SLASH, vk::kOem2},
    {SDL_SCANCODE_NONUSBACKSLASH, kOem102},
    {SDL_SCANCODE_CAPSLOCK, vk::kCapital},
    {SDL_SCANCODE_PRINTSCREEN, vk::kSnapshot},
    {SDL_SCANCODE_SCROLLLOCK, vk::kScroll},
    {SDL_SCANCODE_PAUSE, vk::kPause},
    {SDL_SCANCODE_INSERT, vk::kInsert},
    {SDL_SCANCODE_HOME, vk::kHome},
    {SDL_SCANCODE_PAGEUP, vk::kPrior},
    {SDL_SCANCODE_DELETE, vk::kDelete},
    {SDL_SCANCODE_END, vk::kEnd},
    {SDL_SCANCODE_PAGEDOWN, vk::kNext},
    {SDL_SCANCODE_RIGHT, vk::kRight},
    {SDL_SCANCODE_LEFT, vk::kLeft},
    {SDL_SCANCODE_DOWN, vk::kDown},
    {SDL_SCANCODE_UP, vk::kUp},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::kNumLock},
    {SDL_SCANCODE_KP_DIVIDE, vk::kDivide},
    {SDL_SCANCODE_KP_MULTIPLY, vk::kMultiply},
    {SDL_SCANCODE_KP_MINUS, vk::kSubtract},
    {SDL_SCANCODE_KP_PLUS, vk::kAdd},
    {SDL_SCANCODE_KP_PERIOD, vk::kDecimal},
    {SDL_SCANCODE_KP_0, vk::kNumpad0},
    {SDL_SCANCODE_APPLICATION, vk::kApps},
    {SDL_SCANCODE_LCTRL, vk::kLeftControl},
    {SDL_SCANCODE_LSHIFT, vk::kLeftShift},
    {SDL_SCANCODE_LALT, vk::kLeftMenu},
    {SDL_SCANCODE_LGUI, vk::kLeftWin},
    {SDL_SCANCODE_RCTRL, vk::kRightControl},
    {SDL_SCANCODE_RSHIFT, vk::kRightShift},
    {SDL_SCANCODE_RALT, vk::kRightMenu},
    {SDL_SCANCODE_RGUI, vk::kRightWin},
};

// What the numpad keys mean with Num Lock off (same scan codes, not extended).
std::uint16_t numpadNavigation(std::uint16_t v) {
  // Indexed by the numpad digit. For example, KP_8 with Num Lock off becomes kNumpad0 + 8, and
  // kNav[8] turns it into kUp. KP_5 becomes kClear.
  static constexpr std::uint16_t kNav[10] = {vk::kInsert, vk::kEnd,   vk::kDown, vk::kNext,
                                             vk::kLeft,   vk::kClear, vk::kRight, vk::kHome,
                                             vk::kUp,     vk::kPrior};
  if (v >= vk::kNumpad0 && v <= vk::kNumpad0 + 9) return kNav[v - vk::kNumpad0];
  if (v == vk::kDecimal) return vk::kDelete;
  return v;
}

KeyInfo keyInfoForEvent(const SDL_Keysym& key) {
  const SDL_Keycode sym = key.sym;
  const SDL_Scancode sc = key.scancode;
  // Letters and digits follow the layout, as their virtual keys do on the original platform.
  if (sym >= 'a' && sym <= 'z') {
    // The virtual key follows the layout (sym), but the scan code comes from the physical key. On
    // a layout whose 'a' sits at the Q position, the result is vk kA with the scan code of kQ. If
    // the physical key is not a letter, the scan code of the layout's letter is used.
    KeyInfo k = keyInfoForVirtualKey(static_cast<std::uint16_t>(vk::kA + (sym - 'a')));
    k.scan = keyInfoForVirtualKey(sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z
                                      ? static_cast<std::uint16_t>(vk::kA + (sc - SDL_SCANCODE_A))
                                      : k.vk).scan;
    return k;
  }
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return keyInfoForVirtualKey(static_cast<std::uint16_t>(vk::kA + (sc - SDL_SCANCODE_A)));
  // SDL numbers the digit scancodes 1 through 9 and then 0, so this range covers all ten.
  // SDL_SCANCODE_3 gives digit 3, and SDL_SCANCODE_0 gives 0.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    const int digit = sc == SDL_SCANCODE_0 ? 0 : 1 + (sc - SDL_SCANCODE_1);
    return keyInfoForVirtualKey(static_cast<std::uint16_t>(vk::k0 + digit));
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return keyInfoForVirtualKey(static_cast<std::uint16_t>(vk::kF1 + (sc - SDL_SCANCODE_F1)));
  // F13 to F24 continue the virtual keys directly after F12, at kF1 + 12 onward.
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
    return keyInfoForVirtualKey(static_cast<std::uint16_t>(vk::kF1 + 12 + (sc - SDL_SCANCODE_F13)));
  // Keypad Enter shares Return's virtual key and is marked extended, so it can still be told apart
  // from the main Return key.
  if (sc == SDL_SCANCODE_KP_ENTER) return KeyInfo{vk::kReturn, 0x1C, true};
  std::uint16_t v = 0;
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
    v = static_cast<std::uint16_t>(vk::kNumpad0 + 1 + (sc - SDL_SCANCODE_KP_1));
  } else {
    // Keypad 1 to 9 are computed above. Keypad 0 and the other keys come from the table. A
    // scancode found nowhere leaves v at 0, and the event is then ignored.
    for (const ScancodeEntry& e : kScancodeTable)
      if (e.scancode == sc) v = e.vk;
  }
  if (!v) return KeyInfo{};
  KeyInfo k = keyInfoForVirtualKey(v);
  const bool numpad = (v >= vk::kNumpad0 && v <= vk::kNumpad0 + 9) || v == vk::kDecimal;
  // Only the virtual key is swapped for the navigation one; the scan code and extended flag stay
  // those of the numpad key.
  if (numpad && !(key.mod & KMOD_NUM)) k.vk = numpadNavigation(v);
  return k;
}

// SDL's button mask and the current Shift and Ctrl state are folded into one wparam word. Left is
// 0x01, right 0x02, middle 0x10, Shift 0x04 and Ctrl 0x08. Other buttons and Alt are not reported.
std::uintptr_t mouseBits(std::uint32_t sdlButtons) {
  std::uintptr_t bits = 0;
  if (sdlButtons & SDL_BUTTON_LMASK) bits |= 0x01;
  if (sdlButtons & SDL_BUTTON_RMASK) bits |= 0x02;
  if (sdlButtons & SDL_BUTTON_MMASK) bits |= 0x10;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) bits |= 0x04;
  if (mod & KMOD_CTRL) bits |= 0x08;
  return bits;
}

// UTF-8 text to single-byte characters: code points past 255 have no byte and type '?'.
void postText(WindowHandle target, const char* text, bool alt) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    std::uint32_t cp = *p;
    int extra = 0;
    // The lead byte sets how many continuation bytes follow. For example, "é" arrives as C3 A9:
    // the lead gives 0x03, and shifting in 0x29 yields 0xE9, which is sent as that byte. "€" (E2
    // 82 AC) yields 0x20AC, which is over 255 and is sent as '?'.
    if (cp >= 0xF0) { cp &= 0x07; extra = 3; }
    else if (cp >= 0xE0) { cp &= 0x0F; extra = 2; }
    else if (cp >= 0xC0) { cp &= 0x1F; extra = 1; }
    ++p;
    // A sequence cut short stops at the first byte that is not a continuation byte. That byte is
    // left for the next pass, and the partial code point is still sent.
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    // Control characters and DEL are never posted from text input.
    if (cp < 0x20 || cp == 0x7F) continue;
    postDeviceMessage(target, alt ? msg::kSysChar : msg::kChar, cp < 0x100 ? cp : '?',
                      gLastKeyLParam);
  }
}

void handleWindowEvent(const SDL_WindowEvent& e) {
  WindowRecord* w = recordFor(e.windowID);
  if (!w) return;
  const WindowHandle h = w->handle;
  auto& s = state();
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      postDeviceMessage(h, msg::kClose, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Activation and focus are posted only when they actually change. Activate carries the
      // previously active window in lparam, and set focus carries the previous focus window in
      // wparam.
      if (s.foreground != h) {
        const WindowHandle previous = s.foreground;
        s.foreground = h;
        postDeviceMessage(h, msg::kActivate, kActive, static_cast<std::intptr_t>(previous));
      }
      if (s.focus != h) {
        const WindowHandle previous = s.focus;
        s.focus = h;
        postDeviceMessage(h, msg::kSetFocus, previous, 0);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (s.foreground == h) {
        s.foreground = 0;
        postDeviceMessage(h, msg::kActivate, kInactive, 0);
      }
      // Kill focus goes out only if the focus lay inside this window's tree. A focus that has
      // already moved elsewhere is left alone.
      if (s.focus && keyTarget(*w) == s.focus) {
        const WindowHandle lost = s.focus;
        s.focus = 0;
        postDeviceMessage(lost, msg::kKillFocus, 0, 0);
      }
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      int cw = 0, ch = 0;
      SDL_GetWindowSize(w->sdlWindow, &cw, &ch);
      // Until the frame is known, the asked-for outer rectangle is the one to restore.
      if (!w->bordersPending) w->outer = outerRect(*w);
      // The size kind is 2 when maximized, 1 when minimized and 0 otherwise. It is read from the
      // flags that the MINIMIZED, MAXIMIZED and RESTORED events keep.
      const std::uintptr_t kind = w->maximized ? 2 : (w->minimized ? 1 : 0);
      postDeviceMessage(h, msg::kSize, kind, packPoint(cw, ch));
      // Marking the window invalid makes the pump deliver a paint once its queue is empty.
      w->invalid = true;
      break;
    }
    case SDL_WINDOWEVENT_MOVED: {
      int x = 0, y = 0;
      SDL_GetWindowPosition(w->sdlWindow, &x, &y);
      if (!w->bordersPending) w->outer = outerRect(*w);
      postDeviceMessage(h, msg::kMove, 0, packPoint(x, y));
      w->invalid = true;
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
      w->invalid = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      w->minimized = true;
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      w->maximized = true;
      w->minimized = false;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      w->minimized = w->maximized = false;
      break;
    default:
      break;
  }
}

void handleKey(const SDL_KeyboardEvent& e) {
  WindowRecord* w = recordFor(e.windowID);
  if (!w) return;
  const KeyInfo key = keyInfoForEvent(e.keysym);
  if (!key.vk) return;
  const bool down = e.type == SDL_KEYDOWN;
  const SDL_Keymod mod = SDL_GetModState();
  const bool alt = mod & KMOD_ALT;
  // Alt without Ctrl makes a system key, so Ctrl+Alt (AltGr) typing stays ordinary. The Menu key
  // itself and the tenth function key (kF1 + 9) are always system keys.
  const bool sys = (alt && !(mod & KMOD_CTRL)) || key.vk == vk::kMenu || key.vk == vk::kF1 + 9;
  // The Alt context flag is set while Alt is held, except on the Alt key's own message.
  const std::intptr_t lparam = keyLParam(key, down, e.repeat != 0, alt && key.vk != vk::kMenu);
  if (down) gLastKeyLParam = lparam;
  const std::uint32_t message =
      down ? (sys ? msg::kSysKeyDown : msg::kKeyDown) : (sys ? msg::kSysKeyUp : msg::kKeyUp);
  postDeviceMessage(keyTarget(*w), message, key.vk, lparam);
}

void handleBorders(WindowRecord& w) {
  // This waits until a decorated, visible window has a measurable frame. Only then can the
  // asked-for outer rectangle be turned into the right client position and size.
  if (!w.bordersPending || !w.visible) return;
  const Borders b = borders(w);
  if (b.known && !w.maximized && !w.minimized) {
    // The frame is known now: the asked-for outer rectangle becomes the real one.
    w.bordersPending = false;
    applyGeometry(w);
  } else if (static_cast<std::int32_t>(tickCount() - w.bordersDeadline) > 0) {
    w.bordersPending = false;
  }
}

}  // namespace

bool initVideo() {
  if (gTried) return gReady;
  gTried = true;
  // Ctrl+C keeps ending the program instead of becoming a quit event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Closing the last window posts a close message and does not end the SDL session on its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  gReady = true;
  // Text input is on from the start, so typed characters arrive as SDL_TEXTINPUT events, which the
  // pump turns into character messages.
  SDL_StartTextInput();
  // The exit handler is registered only after a successful start, so a failed start leaves nothing
  // to release.
  std::atexit(shutdown);
  return true;
}

bool createWindow(WindowRecord& w) {
  if (!initVideo()) return false;
  std::uint32_t flags = SDL_WINDOW_HIDDEN;
  // A window is resizable only when it is decorated and has a thick frame. An undecorated window
  // is borderless whatever its other style bits.
  if (!decorated(w.style)) flags |= SDL_WINDOW_BORDERLESS;
  else if (w.style & style::kThickFrame) flags |= SDL_WINDOW_RESIZABLE;
  // The frame is not known before the window is mapped; until then the client takes
  // the whole outer size.
  w.sdlWindow = SDL_CreateWindow(w.title.c_str(), w.outer.left, w.outer.top,
                                 std::max(1, w.outer.width()), std::max(1, w.outer.height()),
                                 flags);
  if (!w.sdlWindow) {
    std::fprintf(stderr, "vexlor: cannot create a window: %s\n", SDL_GetError());
    return false;
  }
  // The frame of a decorated window is unknown until it is mapped. The deadline that handleBorders
  // waits on is set when the window is shown.
  w.bordersPending = decorated(w.style);
  if (w.icon) setIcon(w, w.icon);
  // A window made while system keys are blocked joins the grab at once.
  if (state().systemKeysBlocked) setKeyboardGrab(w, true);
  return true;
}

void destroyWindow(WindowRecord& w) {
  // The texture and renderer go before the window they belong to.
  if (w.sdlTexture) SDL_DestroyTexture(w.sdlTexture);
  if (w.sdlRenderer) SDL_DestroyRenderer(w.sdlRenderer);
  if (w.sdlWindow) SDL_DestroyWindow(w.sdlWindow);
  // The pointers are cleared, so a second call skips every destroy. shutdown calls this at exit
  // for every window record still held.
  w.sdlTexture = nullptr;
  w.sdlRenderer = nullptr;
  w.sdlWindow = nullptr;
}

void setTitle(WindowRecord& w) { SDL_SetWindowTitle(w.sdlWindow, w.title.c_str()); }

void applyStyle(WindowRecord& w) {
  SDL_SetWindowBordered(w.sdlWindow, decorated(w.style) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(w.sdlWindow, (w.style & style::kThickFrame) ? SDL_TRUE : SDL_FALSE);
  w.bordersPending = decorated(w.style);
  // The window manager needs time to redraw the frame, so handleBorders waits up to 3000 ms for it
  // before giving up.
  w.bordersDeadline = tickCount() + 3000;
  applyGeometry(w);
}

void applyGeometry(WindowRecord& w) {
  const Borders b = borders(w);
  // The client is placed inside the outer rectangle. For example, outer (100, 100, 900, 700) with
  // borders of 1 on the left, 30 on top, 1 on the right and 1 at the bottom gives a client at
  // (101, 130) of size 798 x 569. With the borders unknown, the client fills the whole outer
  // rectangle.
  SDL_SetWindowPosition(w.sdlWindow, w.outer.left + b.left, w.outer.top + b.top);
  SDL_SetWindowSize(w.sdlWindow, std::max(1, w.outer.width() - b.left - b.right),
                    std::max(1, w.outer.height() - b.top - b.bottom));
}

void show(WindowRecord& w, int showCommand) {
  switch (showCommand) {
    // Hiding returns early, so it does not restart the wait for the frame.
    case show::kHide:
      SDL_HideWindow(w.sdlWindow);
      return;
    case show::kMinimized:
    case show::kMinimize:
    case show::kMinNoActive:
      SDL_ShowWindow(w.sdlWindow);
      SDL_MinimizeWindow(w.sdlWindow);
      break;
    case show::kMaximize:
      SDL_ShowWindow(w.sdlWindow);
      SDL_MaximizeWindow(w.sdlWindow);
      break;
    default: {
      const std::uint32_t flags = SDL_GetWindowFlags(w.sdlWindow);
      SDL_ShowWindow(w.sdlWindow);
      // A plain show brings a minimized or maximized window back to normal size.
      if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(w.sdlWindow);
      break;
    }
  }
  // Showing maps the window, which is when the frame becomes known, so the 3000 ms wait starts
  // again from here.
  if (w.bordersPending) w.bordersDeadline = tickCount() + 3000;
}

void raise(WindowRecord& w) { SDL_RaiseWindow(w.sdlWindow); }

// SDL holds the grab only while the window has the focus, and takes it again on return.
void setKeyboardGrab(WindowRecord& w, bool on) {
  SDL_SetWindowKeyboardGrab(w.sdlWindow, on ? SDL_TRUE : SDL_FALSE);
}

void setTopmost(WindowRecord& w, bool on) {
  SDL_SetWindowAlwaysOnTop(w.sdlWindow, on ? SDL_TRUE : SDL_FALSE);
}

void setIcon(WindowRecord& w, IconHandle icon) {
  const CursorImage* image = iconImage(icon);
  if (!image || image->argb.empty()) return;
  // The surface reads the icon's ARGB pixels in place, with a row pitch of width times 4. It is
  // freed right after it is handed to SDL_SetWindowIcon.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(image->argb.data()), image->width, image->height, 32,
      image->width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(w.sdlWindow, surface);
  SDL_FreeSurface(surface);
}

Rect outerRect(WindowRecord& w) {
  int x = 0, y = 0, cw = 0, ch = 0;
  SDL_GetWindowPosition(w.sdlWindow, &x, &y);
  SDL_GetWindowSize(w.sdlWindow, &cw, &ch);
  const Borders b = borders(w);
  // This is the reverse of applyGeometry: the frame is added back around the client rectangle to
  // give the outer rectangle.
  return Rect{x - b.left, y - b.top, x + cw + b.right, y + ch + b.bottom};
}

void clientSize(WindowRecord& w, int& width, int& height) {
  SDL_GetWindowSize(w.sdlWindow, &width, &height);
}

void clientPosition(WindowRecord& w, int& x, int& y) { SDL_GetWindowPosition(w.sdlWindow, &x, &y); }

void present(WindowRecord& w) {
  if (w.frame.empty()) return;
  if (!w.sdlRenderer) {
    // The default renderer is tried first and the software renderer second. If neither can be
    // made, nothing is presented, and the next call tries again.
    w.sdlRenderer = SDL_CreateRenderer(w.sdlWindow, -1, 0);
    if (!w.sdlRenderer) w.sdlRenderer = SDL_CreateRenderer(w.sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!w.sdlRenderer) return;
  }
  // The whole client-sized frame is uploaded: after a present the renderer's back buffer
  // is undefined, so drawing only the destination rectangle would show stale garbage.
  if (!w.sdlTexture || w.textureWidth != w.frameWidth || w.textureHeight != w.frameHeight) {
    if (w.sdlTexture) SDL_DestroyTexture(w.sdlTexture);
    // The texture is made again only when the frame size changes. RGB888 reads the X8R8G8B8 frame
    // directly, with a pitch of frameWidth times 4.
    w.sdlTexture = SDL_CreateTexture(w.sdlRenderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, w.frameWidth, w.frameHeight);
    w.textureWidth = w.frameWidth;
    w.textureHeight = w.frameHeight;
    if (!w.sdlTexture) return;
  }
  SDL_UpdateTexture(w.sdlTexture, nullptr, w.frame.data(), w.frameWidth * 4);
  SDL_RenderClear(w.sdlRenderer);
  // Null rectangles stretch the whole texture over the whole render target.
  SDL_RenderCopy(w.sdlRenderer, w.sdlTexture, nullptr, nullptr);
  SDL_RenderPresent(w.sdlRenderer);
}

void pollEvents() {
  if (!gReady) return;
  SDL_Event e;
  // Every waiting event is handled in one call. After that, each window's pending frame is
  // checked.
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        handleWindowEvent(e.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        handleKey(e.key);
        break;
      case SDL_TEXTINPUT: {
        WindowRecord* w = recordFor(e.text.windowID);
        if (w) postText(keyTarget(*w), e.text.text, (SDL_GetModState() & KMOD_ALT) != 0);
        break;
      }
      case SDL_MOUSEMOTION: {
        WindowRecord* w = recordFor(e.motion.windowID);
        if (w)
          postDeviceMessage(w->handle, msg::kMouseMove, mouseBits(e.motion.state),
                            packPoint(e.motion.x, e.motion.y));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        WindowRecord* w = recordFor(e.button.windowID);
        if (!w) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        std::uint32_t message = 0;
        if (e.button.button == SDL_BUTTON_LEFT) message = down ? msg::kLeftButtonDown : msg::kLeftButtonUp;
        else if (e.button.button == SDL_BUTTON_RIGHT) message = down ? msg::kRightButtonDown : msg::kRightButtonUp;
        else if (e.button.button == SDL_BUTTON_MIDDLE) message = down ? msg::kMiddleButtonDown : msg::kMiddleButtonUp;
        if (!message) break;
        // The wparam reflects the buttons as they are when the event is handled, so it includes
        // this event's own change.
        postDeviceMessage(w->handle, message, mouseBits(SDL_GetMouseState(nullptr, nullptr)),
                          packPoint(e.button.x, e.button.y));
        break;
      }
      case SDL_MOUSEWHEEL: {
        WindowRecord* w = recordFor(e.wheel.windowID);
        if (!w) break;
        int notches = e.wheel.y;
        // Flipped scrolling is undone, so one notch away from the user always counts the same.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (!notches) break;
        int gx = 0, gy = 0;
        // Wheel messages carry the pointer's screen position, while move and button messages carry
        // client coordinates.
        SDL_GetGlobalMouseState(&gx, &gy);
        // The notches times 120, in 16 bits, go into wparam's high word. For example, one notch
        // toward the user is -120, which becomes 0xFF88 in the high word, with the button bits in
        // the low word.
        const auto delta = static_cast<std::uint32_t>(notches * 120) & 0xFFFFu;
        postDeviceMessage(w->handle, msg::kMouseWheel,
                          (static_cast<std::uintptr_t>(delta) << 16) |
                              mouseBits(SDL_GetMouseState(nullptr, nullptr)),
                          packPoint(gx, gy));
        break;
      }
      default:
        break;
    }
  }
  for (auto& [h, w] : state().windows)
    if (w->sdlWindow) handleBorders(*w);
}

int screenWidth() {
  SDL_DisplayMode mode;
  // When display 0's mode cannot be read, the size kept in the shared state is used instead.
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return state().screenWidth;
  return mode.w;
}

int screenHeight() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return state().screenHeight;
  return mode.h;
}

Rect workArea() {
  SDL_Rect r;
  // If the usable bounds are unavailable, the whole screen stands in for the work area.
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return Rect{0, 0, screenWidth(), screenHeight()};
  return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
}

Modifiers modifiers() {
  const SDL_Keymod mod = SDL_GetModState();
  Modifiers m;
  m.shift = mod & KMOD_SHIFT;
  m.control = mod & KMOD_CTRL;
  m.alt = mod & KMOD_ALT;
  m.capsLock = mod & KMOD_CAPS;
  return m;
}

bool textInputActive() { return gReady && SDL_IsTextInputActive(); }

int messageBox(const std::string& text, const std::string& caption, unsigned flags) {
  // The low four bits choose the buttons and the next four choose the icon. Any other icon value
  // shows an information box.
  const unsigned buttons = flags & 0x0Fu;
  const unsigned icon = flags & 0xF0u;
  std::uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
  if (icon == mb::kIconError) kind = SDL_MESSAGEBOX_ERROR;
  else if (icon == mb::kIconWarning) kind = SDL_MESSAGEBOX_WARNING;

  SDL_MessageBoxButtonData data[2] = {};
  int count = 1;
  int closed = mb::kIdOk;  // the answer when the dialog is closed without a button
  if (buttons == mb::kOkCancel) {
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, mb::kIdOk, "OK"};
    data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, mb::kIdCancel, "Cancel"};
    count = 2;
    closed = mb::kIdCancel;
  } else if (buttons == mb::kYesNo) {
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, mb::kIdYes, "Yes"};
    data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, mb::kIdNo, "No"};
    count = 2;
    closed = mb::kIdNo;
  } else {
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
               mb::kIdOk, "OK"};
  }
  SDL_MessageBoxData box{};
  box.flags = kind;
  box.title = caption.c_str();
  box.message = text.c_str();
  box.numbuttons = count;
  box.buttons = data;
  int answer = -1;
  if (SDL_ShowMessageBox(&box, &answer) != 0) {
    // No dialog could be shown: the text must not be lost.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // The text has been printed instead, and the first button's id is returned: OK, or Yes for a
    // yes/no box.
    return data[0].buttonid;
  }
  // SDL reports -1 when the dialog is closed without a button. That maps to Cancel or No, or to OK
  // for a single-button box.
  return answer < 0 ? closed : answer;
}

void* createCursor(const CursorImage& image) {
  if (!initVideo() || image.argb.empty()) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(image.argb.data()), image.width, image.height, 32,
      image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  // The cursor is created from the surface, which can be freed straight after.
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hotX, image.hotY);
  SDL_FreeSurface(surface);
  return cursor;
}

void* createSystemCursor(SystemCursor which) {
  if (!initVideo()) return nullptr;
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (which) {
    case SystemCursor::Arrow: id = SDL_SYSTEM_CURSOR_ARROW; break;
    case SystemCursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case SystemCursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    case SystemCursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case SystemCursor::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
  }
  return SDL_CreateSystemCursor(id);
}

void freeCursor(void* cursor) {
  // A null cursor, or a call after shutdown, frees nothing.
  if (cursor && gReady) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

void setCursor(void* cursor) {
  if (!gReady) return;
  // A null cursor restores SDL's default cursor.
  SDL_SetCursor(cursor ? static_cast<SDL_Cursor*>(cursor) : SDL_GetDefaultCursor());
}

void showCursor(bool show) {
  if (gReady) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void warpMouse(int x, int y) {
  if (gReady) SDL_WarpMouseGlobal(x, y);
}

void mousePosition(int& x, int& y) {
  // Without video, the position reads as (0, 0).
  x = y = 0;
  if (gReady) SDL_GetGlobalMouseState(&x, &y);
}

bool setClipboardText(const std::string& utf8) {
  if (SDL_SetClipboardText(utf8.c_str()) != 0) return false;
  // The claim on the clipboard waits in the display connection's buffer; sent now, another
  // program that asks right after this returns already finds the text ours.
  SDL_PumpEvents();
  return true;
}

bool clipboardText(std::string& utf8) {
  if (!SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  utf8 = text;
  SDL_free(text);
  // Clipboard text that is present but empty still returns false, as window.h describes.
  return !utf8.empty();
}

}  // namespace vexlor::platform::os::detail::sdl
