// The keyboard and mouse devices: binding, acquisition, reads, and the message feed
// that keeps the key table, the motion and the buttons.
#include <cstring>

#include "platform/input/controllers.h"
#include "platform/input/input_state.h"

namespace vexlor::platform::input {

namespace detail {

// Every function in this file reaches the same record through here; as a function-local static it
// is built on the first call.
State& state() {
  static State s;
  return s;
}

}  // namespace detail

namespace {

using detail::DeviceRecord;
using detail::state;

DeviceRecord& record(Device device) {
  // Any device other than the keyboard maps to the mouse record.
  return device == Device::Keyboard ? state().keyboard : state().mouse;
}

// Index into State::deviceFault: 0 for the keyboard, 1 for the mouse.
int faultSlot(Device device) { return device == Device::Keyboard ? 0 : 1; }

// True when window is ancestor itself or any of its descendants, searched depth-first.
bool isWithin(os::WindowHandle window, os::WindowHandle ancestor, int depth = 0) {
  if (window == ancestor) return true;
  if (depth > 16) return false;  // a chain that deep is not a real window tree
  for (os::WindowHandle child : os::childWindows(ancestor))
    if (isWithin(window, child, depth + 1)) return true;
  return false;
}

bool hasFocus(os::WindowHandle window) {
  const os::WindowHandle focus = os::focusWindow();
  // The focus window has to be the device's window or lie inside it; a null on either side means
  // no focus.
  return focus && window && isWithin(focus, window);
}

// Motion adds up in wrapping 32-bit arithmetic: a long unread stream must not overflow.
std::int32_t wrappingAdd(std::int32_t a, std::int64_t b) {
  // Both sides are cut to 32 bits and added unsigned, e.g. 2147483647 plus 1 wraps to -2147483648
  // instead of overflowing.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

// The client area's top-left corner on the screen, from the outer and client
// rectangles (the side and bottom frame edges taken as equal).
void clientOrigin(os::WindowHandle window, int& x, int& y) {
  const os::Rect outer = os::windowRect(window);
  const os::Rect client = os::clientRect(window);
  // Example: an outer rectangle 816 wide around an 800-wide client gives a border of 8; with
  // outer.bottom 639 and a client 600 high, the client's top is at 31.
  const int border = (outer.width() - client.width()) / 2;
  x = outer.left + border;
  y = outer.bottom - client.height() - border;
}

void lose(Device device) {
  auto& s = state();
  // Losing also drops what the device would report. Pointer coordinates are kept, so the next
  // move's delta starts from the last known spot.
  record(device).acquired = false;
  if (device == Device::Keyboard) {
    std::memset(s.keys, 0, sizeof s.keys);
  } else {
    s.pending = MouseState{};  // motion not yet read goes with the device, as do buttons
  }
}

// A device whose window has lost the focus is lost even if the message that said so
// never reached observe().
bool readable(Device device) {
  DeviceRecord& r = record(device);
  if (!r.open || !r.acquired) return false;
  // Focus is checked at read time as well, so a device whose focus loss was never observed is
  // still lost here.
  if (!hasFocus(r.window)) {
    lose(device);
    return false;
  }
  return true;
}

void observeFocus(Device device, const os::Message& m) {
  // Focus is lost on kill-focus or on an activate message whose low word is kInactive.
  const bool lost = m.message == os::msg::kKillFocus ||
                    (m.message == os::msg::kActivate && (m.wparam & 0xFFFF) == os::kInactive);
  if (lost) lose(device);
  // A destroyed window closes the device, which also forgets the window.
  if (m.message == os::msg::kDestroy) closeDevice(device);
}

void observeKeyboard(const os::Message& m) {
  const bool down = m.message == os::msg::kKeyDown || m.message == os::msg::kSysKeyDown;
  const bool up = m.message == os::msg::kKeyUp || m.message == os::msg::kSysKeyUp;
  if (!down && !up) return;
  const auto bits = static_cast<std::uint32_t>(m.lparam);
  const std::uint8_t scan = (bits >> 16) & 0xFF;
  if (scan == 0) return;  // a key the keyboard gives no code for
  // The scan code is taken from bits 16 to 23, and bit 24 adds 0x80: scan 0x1C with bit 24 set
  // lands at 0x9C. Keys are kept whether or not the keyboard is acquired.
  const int index = (scan | ((bits >> 24) & 1 ? 0x80 : 0)) & 0xFF;
  state().keys[index] = down ? kHeld : 0;
}

// Buttons are recorded whether or not the mouse is acquired.
void setButton(int button, bool down) { state().pending.buttons[button] = down ? kHeld : 0; }

void observeMouse(const os::Message& m) {
  auto& s = state();
  const bool acquired = s.mouse.acquired;
  switch (m.message) {
    case os::msg::kMouseMove: {
      int ox = 0, oy = 0;
      clientOrigin(m.window, ox, oy);
      // Client coordinates are read as signed 16-bit words and moved to screen space. Example:
      // origin (95, 40) and client (10, 20) give (105, 60); from (100, 50) that adds +5, +10 to
      // pending.
      const int x = ox + static_cast<std::int16_t>(m.lparam & 0xFFFF);
      const int y = oy + static_cast<std::int16_t>((m.lparam >> 16) & 0xFFFF);
      if (acquired) {
        s.pending.x = wrappingAdd(s.pending.x, std::int64_t{x} - s.pointerX);
        s.pending.y = wrappingAdd(s.pending.y, std::int64_t{y} - s.pointerY);
      }
      // The pointer is tracked even when not acquired, so the first delta after acquiring is
      // measured from where the pointer really was.
      s.pointerX = x;
      s.pointerY = y;
      break;
    }
    case os::msg::kMouseWheel:
      if (acquired)
        s.pending.z = wrappingAdd(s.pending.z, static_cast<std::int16_t>((m.wparam >> 16) & 0xFFFF));
      break;
    case os::msg::kLeftButtonDown: setButton(0, true); break;
    case os::msg::kLeftButtonUp: setButton(0, false); break;
    case os::msg::kRightButtonDown: setButton(1, true); break;
    case os::msg::kRightButtonUp: setButton(1, false); break;
    case os::msg::kMiddleButtonDown: setButton(2, true); break;
    case os::msg::kMiddleButtonUp: setButton(2, false); break;
    default: break;
  }
}

}  // namespace

Fault open() {
  auto& s = state();
  // An injected context fault fails one open and is then cleared.
  if (s.contextFault) {
    s.contextFault = false;
    return Fault::NoContext;
  }
  s.open = true;
  return Fault::None;
}

void close() {
  closeDevice(Device::Keyboard);
  closeDevice(Device::Mouse);
  closeController();
  state().open = false;
}

bool isOpen() { return state().open; }

Fault openDevice(Device device, os::WindowHandle window) {
  auto& s = state();
  // Closed first, so a failed open leaves the device closed.
  closeDevice(device);
  if (!s.open) return Fault::NoContext;
  Fault& injected = s.deviceFault[faultSlot(device)];
  // An injected fault is checked before the window and is consumed by this one call.
  if (injected != Fault::None) {
    const Fault f = injected;
    injected = Fault::None;
    return f;
  }
  if (!os::isWindow(window)) return Fault::BadWindow;
  DeviceRecord& r = record(device);
  r.open = true;
  r.window = window;
  // The pointer position is seeded so the first move is not measured from a stale spot.
  if (device == Device::Mouse) os::cursorPosition(s.pointerX, s.pointerY);
  return Fault::None;
}

void closeDevice(Device device) {
  // Lost before the record is wiped, so the key table or pending mouse state is cleared as well.
  lose(device);
  record(device) = DeviceRecord{};
}

bool isDeviceOpen(Device device) { return record(device).open; }

bool acquire(Device device) {
  DeviceRecord& r = record(device);
  // Acquisition requires the device's window, or a window inside it, to have the focus.
  if (!r.open || !hasFocus(r.window)) return false;
  r.acquired = true;
  return true;
}

// Unlike lose, the key table and pending motion are kept.
void unacquire(Device device) { record(device).acquired = false; }

bool readKeyboard(std::uint8_t (&keys)[kKeyCount]) {
  if (!readable(Device::Keyboard)) return false;
  std::memcpy(keys, state().keys, sizeof keys);
  return true;
}

bool readMouse(MouseState& out) {
  if (!readable(Device::Mouse)) return false;
  auto& pending = state().pending;
  out = pending;
  // Motion is relative and reset on each read; button states stay.
  pending.x = pending.y = pending.z = 0;
  return true;
}

void observe(const os::Message& m) {
  auto& s = state();
  if (!m.window) return;
  // One window may hold both devices, in which case both see the same message; input is taken
  // before the focus check.
  if (s.keyboard.open && m.window == s.keyboard.window) {
    observeKeyboard(m);
    observeFocus(Device::Keyboard, m);
  }
  if (s.mouse.open && m.window == s.mouse.window) {
    observeMouse(m);
    observeFocus(Device::Mouse, m);
  }
}

void injectFault(Device device, Fault fault) {
  auto& s = state();
  // A context fault goes to the shared flag whatever device is passed; the others wait in that
  // device's slot for its next openDevice.
  if (fault == Fault::NoContext) s.contextFault = true;
  else s.deviceFault[faultSlot(device)] = fault;
}

void reset() {
  // Input state is replaced wholesale, then controllers are reset as well.
  state() = detail::State{};
  resetControllers();
}

}  // namespace vexlor::platform::input
