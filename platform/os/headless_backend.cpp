// The headless backend's devices: injected keys, typing and mouse, and terminal mode
// (standard input as typed keys, console text echoed to standard output).
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/internal.h"

namespace vexlor::platform::os {

using detail::state;

namespace detail {

namespace {

// Codes above 0xFF are ignored. A left or right key sets the generic key to the OR of both sides:
// with both shifts down, releasing left shift keeps the generic shift down. Releasing the generic
// key clears both sides.
void setKeyState(std::uint16_t v, bool down) {
  if (v > 0xFF) return;
  auto& k = state().keyDown;
  k[v] = down;
  auto side = [&](std::uint16_t generic, std::uint16_t left, std::uint16_t right) {
    if (v == left || v == right) k[generic] = k[left] || k[right];
    else if (v == generic && !down) k[left] = k[right] = false;
  };
  side(vk::kShift, vk::kLeftShift, vk::kRightShift);
  side(vk::kControl, vk::kLeftControl, vk::kRightControl);
  side(vk::kMenu, vk::kLeftMenu, vk::kRightMenu);
}

// The stored button bits, plus 0x04 while shift is down and 0x08 while control is down.
std::uintptr_t mouseKeyBits() {
  const auto& s = state();
  std::uintptr_t bits = s.mouseButtons;
  if (s.keyDown[vk::kShift]) bits |= 0x04;
  if (s.keyDown[vk::kControl]) bits |= 0x08;
  return bits;
}

// A zero window means the current input target.
WindowHandle targetOr(WindowHandle window) { return window ? window : inputTarget(); }

}  // namespace

// Each byte posts key down, character and key up together. The window must exist, since isWindow
// is checked once before the loop.
void postTypedBytes(const char* bytes, std::size_t count, WindowHandle window) {
  if (!isWindow(window)) return;
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::uint16_t v = virtualKeyForCharacter(c);
    if (!v) {
      // No key types it (bytes of multi-byte text, control codes): the character alone.
      postDeviceMessage(window, msg::kChar, c, 1);
      continue;
    }
    const KeyInfo key = keyInfoForVirtualKey(v);
    int ch = c;
    // Whatever byte maps to Return or Back, the character posted is '\r' or '\b', so a typed '\n'
    // arrives as '\r'.
    if (v == vk::kReturn) ch = '\r';
    else if (v == vk::kBack) ch = '\b';
    postDeviceMessage(window, msg::kKeyDown, key.vk, keyLParam(key, true, false, false));
    postDeviceMessage(window, msg::kChar, static_cast<std::uintptr_t>(ch),
                      keyLParam(key, true, false, false));
    postDeviceMessage(window, msg::kKeyUp, key.vk, keyLParam(key, false, true, false));
  }
}

// Posts the key-up held back by typeByte, and returns whether one was pending. If its window has
// gone, the message is dropped, but the pass still counts as fed.
bool PacedTyping::releasePendingKey() {
  if (!keyUpPending) return false;
  keyUpPending = false;
  fedThisPass = true;
  if (isWindow(keyUpWindow)) postDeviceMessage(keyUpWindow, msg::kKeyUp, keyUpCode, keyUpParam);
  return true;
}

// Like postTypedBytes, except the key-up is kept for a later pass. A byte's press and its release
// therefore land in separate passes. Callers release the pending key before typing the next byte.
void PacedTyping::typeByte(WindowHandle target, unsigned char c) {
  fedThisPass = true;
  const std::uint16_t v = virtualKeyForCharacter(c);
  if (!v) {
    postDeviceMessage(target, msg::kChar, c, 1);
    return;
  }
  const KeyInfo key = keyInfoForVirtualKey(v);
  int ch = c;
  if (v == vk::kReturn) ch = '\r';
  else if (v == vk::kBack) ch = '\b';
  postDeviceMessage(target, msg::kKeyDown, key.vk, keyLParam(key, true, false, false));
  postDeviceMessage(target, msg::kChar, static_cast<std::uintptr_t>(ch),
                    keyLParam(key, true, false, false));
  keyUpPending = true;
  keyUpWindow = target;
  keyUpCode = key.vk;
  keyUpParam = keyLParam(key, false, true, false);
}

// Does at most one step per call: it either releases the pending key-up or reads one byte. poll
// has a zero timeout, so the call never waits.
void gatherTerminalInput() {
  auto& s = state();
  PacedTyping& typing = s.terminalTyping;
  if (s.terminalClosed || typing.busy() || s.terminalHeld || !headless::terminalMode()) return;
  const WindowHandle target = inputTarget();
  if (!target) return;  // input waits until there is a window to type into
  if (typing.releasePendingKey()) return;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return;
  if (p.revents & POLLNVAL) {  // no standard input at all: nothing will ever arrive
    s.terminalClosed = true;
    return;
  }
  char byte = 0;
  const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n > 0) {
    typing.typeByte(target, static_cast<unsigned char>(byte));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    s.terminalClosed = true;
    typing.fedThisPass = true;
    postDeviceMessage(target, msg::kClose, 0, 0);
  }
}

}  // namespace detail

namespace headless {

void keyDown(std::uint16_t virtualKey, WindowHandle window) {
  auto& s = state();
  // wasDown is taken before the state changes, so an auto-repeat is marked as one and does not
  // toggle caps lock again.
  const bool wasDown = virtualKey <= 0xFF && s.keyDown[virtualKey];
  if (virtualKey == vk::kCapital && !wasDown) s.capsLock = !s.capsLock;
  detail::setKeyState(virtualKey, true);
  const detail::KeyInfo key = detail::keyInfoForVirtualKey(virtualKey);
  const bool alt = s.keyDown[vk::kMenu];
  // Alt (without Ctrl) and F10 make system keys, as the original platform reports them.
  const bool sys = (alt && !s.keyDown[vk::kControl]) || key.vk == vk::kF1 + 9;
  detail::postDeviceMessage(detail::targetOr(window), sys ? msg::kSysKeyDown : msg::kKeyDown,
                            key.vk, detail::keyLParam(key, true, wasDown, alt));
}

void keyUp(std::uint16_t virtualKey, WindowHandle window) {
  auto& s = state();
  const detail::KeyInfo key = detail::keyInfoForVirtualKey(virtualKey);
  const bool alt = s.keyDown[vk::kMenu];
  // The system choice is made before the key is released, so letting go of Alt itself still gives
  // a system key-up. The alt flag is left off for Alt's own release.
  const bool sys = (alt && !s.keyDown[vk::kControl]) || key.vk == vk::kF1 + 9;
  detail::setKeyState(virtualKey, false);
  detail::postDeviceMessage(detail::targetOr(window), sys ? msg::kSysKeyUp : msg::kKeyUp, key.vk,
                            detail::keyLParam(key, false, true, alt && key.vk != vk::kMenu));
}

void typeText(const std::string& text, WindowHandle window) {
  detail::postTypedBytes(text.data(), text.size(), detail::targetOr(window));
}

void mouseMove(int clientX, int clientY, WindowHandle window) {
  const WindowHandle target = detail::targetOr(window);
  detail::WindowRecord* w = detail::find(target);
  if (!w) return;
  int ox = 0, oy = 0;
  detail::clientOrigin(*w, ox, oy);
  // The pointer is stored in screen coordinates: client origin (100, 50) plus client (10, 20)
  // gives (110, 70).
  state().cursorX = ox + clientX;
  state().cursorY = oy + clientY;
  detail::postDeviceMessage(target, msg::kMouseMove, detail::mouseKeyBits(),
                            detail::packPoint(clientX, clientY));
}

void mouseButton(int button, bool down, WindowHandle window) {
  static constexpr std::uint32_t kDown[] = {msg::kLeftButtonDown, msg::kRightButtonDown,
                                            msg::kMiddleButtonDown};
  static constexpr std::uint32_t kUp[] = {msg::kLeftButtonUp, msg::kRightButtonUp,
                                          msg::kMiddleButtonUp};
  // The same order as kDown and kUp: left 0x01, right 0x02, middle 0x10.
  static constexpr unsigned kBits[] = {0x01, 0x02, 0x10};
  if (button < 0 || button > 2) return;
  const WindowHandle target = detail::targetOr(window);
  detail::WindowRecord* w = detail::find(target);
  if (!w) return;
  auto& s = state();
  if (down) s.mouseButtons |= kBits[button];
  else s.mouseButtons &= ~kBits[button];
  int ox = 0, oy = 0;
  detail::clientOrigin(*w, ox, oy);
  // A press lands at the last stored pointer, converted back into this window's client
  // coordinates.
  detail::postDeviceMessage(target, down ? kDown[button] : kUp[button], detail::mouseKeyBits(),
                            detail::packPoint(s.cursorX - ox, s.cursorY - oy));
}

void mouseWheel(int notches, WindowHandle window) {
  const WindowHandle target = detail::targetOr(window);
  if (!isWindow(target)) return;
  // 120 per notch, kept to 16 bits: -1 notch gives -120, which is 0xFF88. This goes in the high
  // word, above the key bits.
  const auto delta = static_cast<std::uint32_t>(notches * 120) & 0xFFFFu;
  const auto& s = state();
  // The wheel reports the pointer in screen coordinates.
  detail::postDeviceMessage(target, msg::kMouseWheel,
                            (static_cast<std::uintptr_t>(delta) << 16) | detail::mouseKeyBits(),
                            detail::packPoint(s.cursorX, s.cursorY));
}

void close(WindowHandle window) {
  if (isWindow(window)) detail::postDeviceMessage(window, msg::kClose, 0, 0);
}

// An explicit setting stops terminalMode from reading the environment. Turning the mode on reopens
// input that had reached its end.
void setTerminalMode(bool on) {
  state().terminalModeSet = true;
  state().terminalMode = on;
  if (on) state().terminalClosed = false;
}

void holdTerminalInput(bool hold) { state().terminalHeld = hold; }

bool terminalMode() {
  auto& s = state();
  if (!s.terminalModeSet) {
    const char* env = std::getenv("VEXLOR_TERMINAL");
    // The mode is on unless the variable reads "off" or "0". It is also on when the variable is
    // unset.
    s.terminalMode = !(env && (std::strcmp(env, "off") == 0 || std::strcmp(env, "0") == 0));
    s.terminalModeSet = true;
  }
  return s.terminalMode;
}

}  // namespace headless

// Echoes only in headless terminal mode. Flushing on every call makes the text appear when it is
// produced.
void consoleEcho(const char* text, bool newline) {
  if (backend() != Backend::Headless || !headless::terminalMode()) return;
  if (text) std::fputs(text, stdout);
  if (newline) std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace vexlor::platform::os
