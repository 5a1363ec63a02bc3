// The main window's procedure: turns window messages into engine state (keys, typed
// characters, mouse, quit requests) and repaints a windowed display while the window
// is moved or resized.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/console_state.h"
#include "core/core_data.h"
#include "core/core_state.h"
#include "vexlor/core.h"
#include "platform/os/window.h"

namespace vexlor {

namespace os = platform::os;

namespace {

// A private message whose wparam hides (0) or shows (1) the mouse pointer.
constexpr std::uint32_t kShowPointerMessage = os::msg::kUser + 1;  // 1025

// Appends a typed character to the shared entry buffer, which is kept zero-terminated for readers
// in other modules.
void appendToEntryBuffer(unsigned char c) {
  CoreData& cd = *GetCoreData();
  CoreState& st = coreState();
  // A reader empties the buffer by zeroing its first byte; the length is reset here so the next
  // character lands at index 0.
  if (cd.entryBuffer && cd.entryBuffer[0] == 0) st.entryLength = 0;
  if (!cd.entryBuffer) {
    cd.entryBuffer = static_cast<char*>(std::calloc(32, 1));
    if (!cd.entryBuffer) return;
    st.entryCapacity = 32;
    st.entryLength = 0;
  }
  // Grows by doubling while at least three bytes remain: capacity 32 grows to 64 when the length
  // reaches 29, so the character and its terminator always fit.
  if (st.entryLength > st.entryCapacity - 4) {
    const int capacity = st.entryCapacity * 2;
    char* grown = static_cast<char*>(std::calloc(static_cast<size_t>(capacity), 1));
    if (!grown) return;  // keep what was typed; drop this character
    // The copy includes the terminator.
    std::memcpy(grown, cd.entryBuffer, static_cast<size_t>(st.entryLength) + 1);
    std::free(cd.entryBuffer);
    cd.entryBuffer = grown;
    st.entryCapacity = capacity;
  }
  cd.entryBuffer[st.entryLength++] = static_cast<char>(c);
  cd.entryBuffer[st.entryLength] = 0;
}

void requestQuit() {
  coreState().quitRequested = 1;
  // The flag lets the engine loop see the request even before the posted quit message is taken
  // from the queue.
  os::postQuitMessage(0);
}

void markActivated(os::WindowHandle window, std::uintptr_t wparam, std::intptr_t lparam) {
  // The low 16 bits of wparam carry the activation state; lparam must be zero or this window
  // itself.
  const int state = static_cast<int>(wparam & 0xFFFF);
  if ((lparam == 0 || static_cast<os::WindowHandle>(lparam) == window) &&
      (state == os::kActive || state == os::kClickActive))
    GetCoreData()->windowActivated = 1;
}

// Scales a client position to the window's logical size: the ratio is rounded to single
// precision and the product truncated toward zero.
int scaleMouse(int position, int windowSize, int clientSize) {
  if (clientSize <= 0) return position;  // a collapsed client area has no scale
  // Example: logical width 640, client 1280, ratio 0.5: position 333 gives 166 and position -3
  // gives -1.
  const float ratio = static_cast<float>(windowSize) / static_cast<float>(clientSize);
  return static_cast<int>(static_cast<double>(position) * static_cast<double>(ratio));
}

void paint(os::WindowHandle window) {
  // The window is validated before drawing, then the console bitmap is copied in, then the display
  // hooks run.
  os::validate(window);
  const CoreData& cd = *GetCoreData();
  if (windowConsoleExists()) windowConsolePaint();
  const DisplayLink& display = GetLinkTable().display;
  // For windowMode 1 with all three display hooks bound, the open scene is ended, shown and a new
  // one begun, so the frame stays visible while the window is dragged and later drawing goes into
  // a fresh scene.
  if (cd.windowMode == 1 && display.EndScene && display.Present && display.BeginScene) {
    display.EndScene();
    display.Present();
    display.BeginScene();
  }
}

}  // namespace

// Messages that return here are handled in full; those that break also reach the default window
// procedure.
std::intptr_t MainWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam) {
  CoreData& cd = *GetCoreData();
  CoreState& st = coreState();
  switch (message) {
    case os::msg::kDestroy:
      requestQuit();
      break;
    case os::msg::kClose:
      requestQuit();
      // Returning without the default procedure leaves the window standing; the engine quits
      // through the flag and the posted quit message.
      return 1;
    case os::msg::kKeyDown:
      // Only the low 16 bits of wparam hold the key code.
      st.lastKeyCode = static_cast<std::uint16_t>(wparam & 0xFFFF);
      if (st.lastKeyCode == os::vk::kEscape) {
        // The escape cell is set even when Escape is not allowed to quit.
        if (st.escapeCell) *st.escapeCell = 1;
        if (cd.escapeKeyEnabled) requestQuit();
      }
      return 1;
    case os::msg::kSysKeyDown:
      // System keys still reach the default procedure so the platform's own key handling keeps
      // working.
      st.lastKeyCode = static_cast<std::uint16_t>(wparam & 0xFFFF);
      break;
    case os::msg::kKeyUp:
      // Releasing any key forgets both the last key and the last character, so those report only
      // what is held right now.
      st.lastCharacter = 0;
      st.lastKeyCode = 0;
      return 1;
    case os::msg::kSysKeyUp:
      st.lastKeyCode = 0;
      return 1;
    case os::msg::kChar:
      // Only the low byte is kept; the character goes both into the entry buffer and into
      // lastCharacter.
      appendToEntryBuffer(static_cast<unsigned char>(wparam & 0xFF));
      st.lastCharacter = static_cast<unsigned char>(wparam & 0xFF);
      return 1;
    case os::msg::kMouseMove: {
      const os::Rect client = os::clientRect(window);
      // The coordinates are sign-extended from 16 bits, so positions left of or above the client
      // area come out negative.
      const int x = static_cast<std::int16_t>(lparam & 0xFFFF);
      const int y = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
      cd.mouseX = scaleMouse(x, cd.windowWidth, client.width());
      cd.mouseY = scaleMouse(y, cd.windowHeight, client.height());
      // The engine's chosen cursor is set again on every move.
      os::setCursor(st.currentCursor);
      break;
    }
    case os::msg::kLeftButtonDown:
      cd.mouseButtons |= 1;
      // Clicking takes keyboard focus, so keys reach this procedure after a click.
      if (os::focusWindow() != window) os::setFocus(window);
      break;
    case os::msg::kLeftButtonUp:
      // Clear rather than toggle: a release whose press began outside the window
      // must not leave the button reported as held.
      cd.mouseButtons &= ~1;
      break;
    case os::msg::kRightButtonDown:
      cd.mouseButtons |= 2;
      if (os::focusWindow() != window) os::setFocus(window);
      break;
    case os::msg::kRightButtonUp:
      cd.mouseButtons &= ~2;
      break;
    case os::msg::kPaint:
    case os::msg::kMove:
    case os::msg::kSize:
    case os::msg::kSizing:
    case os::msg::kMoving:
      // Moving and resizing repaint at once, not only on paint messages.
      paint(window);
      return 1;
    case os::msg::kEraseBackground:
      // The message is reported handled without erasing anything.
      return 1;
    case os::msg::kActivate:
      markActivated(window, wparam, lparam);
      break;
    case os::msg::kSetText: {
      const char* text = reinterpret_cast<const char*>(lparam);
      // Only the first "PARENT|" text counts: "PARENT|1234" sets the parent window to handle 1234,
      // and returning 0 keeps that text out of the default procedure.
      if (!cd.parentWindow && text && std::strlen(text) > 7 &&
          ::strncasecmp(text, "PARENT|", 7) == 0) {
        cd.parentWindow = static_cast<WindowHandle>(std::strtoull(text + 7, nullptr, 10));
        return 0;
      }
      if (cd.parentWindow && window == cd.mainWindow && cd.extensionModule) {
        // Extension modules are never loaded by this engine; there is nobody to tell.
        return 0;
      }
      markActivated(window, wparam, lparam);
      break;
    }
    case kShowPointerMessage:
      // Any other wparam value is ignored.
      if (wparam == 0) os::showCursor(false);
      if (wparam == 1) os::showCursor(true);
      return 1;
    default:
      break;
  }
  return os::defWindowProc(window, message, wparam, lparam);
}

}  // namespace vexlor
