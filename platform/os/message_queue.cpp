// The process's message queue (the engine runs on one thread): post, peek, translate,
// dispatch, and paint messages for invalid windows once the queue is empty.
#include "platform/os/internal.h"

namespace vexlor::platform::os {

namespace detail {

void gatherTerminalInput();  // headless_backend.cpp

void postDeviceMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                       std::intptr_t lparam) {
  if (!window) return;
  state().queue.push_back(Message{window, message, wparam, lparam, tickCount()});
}

WindowHandle inputTarget() {
  auto& s = state();
  if (s.focus && find(s.focus)) return s.focus;
  for (WindowHandle h : s.zOrder) {
    const WindowRecord* w = find(h);
    if (w && w->visible) return h;
  }
  return s.zOrder.empty() ? 0 : s.zOrder.front();
}

Modifiers currentModifiers() {
  const State& s = state();
  Modifiers m;
  m.shift = s.shiftTaken;
  m.control = s.controlTaken;
  m.alt = s.altTaken;
  m.capsLock = isSdl() ? sdl::modifiers().capsLock : s.capsTaken;
  return m;
}

namespace {

void noteKeyTaken(const Message& m) {
  const bool down = m.message == msg::kKeyDown || m.message == msg::kSysKeyDown;
  const bool up = m.message == msg::kKeyUp || m.message == msg::kSysKeyUp;
  if (!down && !up) return;
  const bool wasDown = (m.lparam >> 30) & 1;
  State& s = state();
  switch (m.wparam & 0xFFFF) {
    case vk::kShift: s.shiftTaken = down; break;
    case vk::kControl: s.controlTaken = down; break;
    case vk::kMenu: s.altTaken = down; break;
    case vk::kCapital:
      if (down && !wasDown) s.capsTaken = !s.capsTaken;
      break;
    default: break;
  }
}

}  // namespace

}  // namespace detail

using detail::state;

bool postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                 std::intptr_t lparam) {
  if (window && !isWindow(window)) return false;
  state().queue.push_back(Message{window, message, wparam, lparam, tickCount()});
  return true;
}

void postQuitMessage(int exitCode) {
  state().queue.push_back(Message{0, msg::kQuit,
                                  static_cast<std::uintptr_t>(static_cast<std::intptr_t>(exitCode)),
                                  0, tickCount()});
}

bool peekMessage(Message& out, bool remove) {
  if (detail::isSdl()) {
    detail::sdl::pollEvents();
  } else {
    detail::gatherTerminalInput();
    detail::runScript();
  }

  auto& s = state();
  if (!s.queue.empty()) {
    out = s.queue.front();
    if (remove) {
      s.queue.pop_front();
      detail::noteKeyTaken(out);
    }
    return true;
  }
  for (WindowHandle h : s.creationOrder) {
    detail::WindowRecord* w = detail::find(h);
    if (!w || !w->invalid) continue;
    out = Message{h, msg::kPaint, 0, 0, tickCount()};
    // Taking the paint message counts as painting: a procedure that never validates
    // would otherwise receive paint messages forever and the pump would never empty.
    if (remove) w->invalid = w->erase = false;
    return true;
  }
  s.terminalTyping.fedThisPass = false;
  s.scriptTyping.fedThisPass = false;
  detail::passEnded();
  return false;
}

bool translateMessage(const Message& m) {
  if (m.message != msg::kKeyDown && m.message != msg::kSysKeyDown) return false;
  if (!isWindow(m.window)) return false;
  const auto key = static_cast<std::uint16_t>(m.wparam & 0xFFFF);
  const detail::Modifiers mods = detail::currentModifiers();
  // Ctrl+Alt acts as AltGr: whatever it types comes from the layout, not from here.
  if (mods.control && mods.alt) return false;
  const int c = detail::characterForKey(key, mods.shift, mods.capsLock, mods.control);
  if (c == 0) return false;
  // With SDL text input on, printable characters arrive as text events (so the user's
  // layout applies); producing them here as well would type them twice.
  if (detail::isSdl() && detail::sdl::textInputActive() && detail::typesPrintable(key, mods.control))
    return false;
  // Injected typing queues its own character right behind the key.
  auto& q = state().queue;
  if (!q.empty() && q.front().window == m.window &&
      (q.front().message == msg::kChar || q.front().message == msg::kSysChar))
    return false;
  const std::uint32_t message = m.message == msg::kSysKeyDown ? msg::kSysChar : msg::kChar;
  // The character comes next, ahead of keys typed after this one.
  q.push_front(Message{m.window, message, static_cast<std::uintptr_t>(c), m.lparam, tickCount()});
  return true;
}

std::intptr_t dispatchMessage(const Message& m) {
  if (!m.window || !isWindow(m.window)) return 0;
  return sendMessage(m.window, m.message, m.wparam, m.lparam);
}

}  // namespace vexlor::platform::os
