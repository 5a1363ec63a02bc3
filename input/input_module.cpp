/*
 * Runs the input module's lifecycle and the keyboard and mouse reads that its commands share, all
 * on the one InputState record. construct clears the key and mouse state and opens the input
 * layer. passCoreData may be called again: it drops the devices, moves the window hook to the main
 * window, opens and takes the keyboard and mouse, then chooses a controller. The hooked procedure
 * hands each message of that window to the layer before passing it on. destruct lets go of the
 * controller, the layer and the hook, and fillInputLink hands these entry points to the core.
 */
#include "input/input_module.h"

#include <cstring>

#include "input/input_state.h"
#include "input/joystick_state.h"

namespace vexlor {

namespace input {

namespace os = platform::os;
namespace pin = platform::input;

InputState& inputState() {
  // Built on first use and kept until the program exits, so every command and the window hook see
  // one record.
  static InputState s;
  return s;
}

namespace {

std::intptr_t hookedProc(os::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                         std::intptr_t lparam) {
  pin::observe(os::Message{window, message, wparam, lparam, 0});
  const InputState& s = inputState();
  // A message for any other window, or one with no saved procedure, goes to the default procedure.
  const os::WindowProc next =
      (window == s.hookedWindow && s.previousProc) ? s.previousProc : os::defWindowProc;
  return next(window, message, wparam, lparam);
}

void hook(os::WindowHandle window) {
  InputState& s = inputState();
  // Refusing a window that already runs hookedProc keeps previousProc from ever being hookedProc
  // itself, which would make the procedure call itself forever.
  if (!window || os::windowProc(window) == hookedProc) return;
  s.previousProc = os::setWindowProc(window, hookedProc);
  s.hookedWindow = window;
}

// Puts the window's own procedure back when ours is still the one installed; when
// something has subclassed over us, ours stays in the chain and keeps forwarding.
void unhook() {
  InputState& s = inputState();
  if (!s.hookedWindow) return;
  if (os::isWindow(s.hookedWindow) && os::windowProc(s.hookedWindow) != hookedProc) return;
  // When the window is gone there is no procedure to put back, so the record is only forgotten.
  if (os::isWindow(s.hookedWindow)) os::setWindowProc(s.hookedWindow, s.previousProc);
  s.hookedWindow = 0;
  s.previousProc = nullptr;
}

const char* keyboardSentence(pin::Fault f) {
  switch (f) {
    case pin::Fault::BadFormat: return "Failed to set data format for keyboard in input library";
    case pin::Fault::BadWindow:
      return "Failed to set cooperative level for keyboard in input library";
    default: return "Unable to access keyboard for input library";
  }
}

const char* mouseSentence(pin::Fault f) {
  switch (f) {
    case pin::Fault::BadFormat: return "Failed to set data format for mouse in input library";
    case pin::Fault::BadWindow: return "Failed to set cooperative level for mouse in input library";
    default: return "Unable to access mouse for input library";
  }
}

void releaseDevices() {
  releaseJoystick();
  pin::closeDevice(pin::Device::Keyboard);
  pin::closeDevice(pin::Device::Mouse);
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  InputState& s = inputState();
  std::memset(s.keys, 0, sizeof s.keys);
  s.mouse = pin::MouseState{};
  s.moveX = s.moveY = s.moveZ = 0;
  clearJoystick();
  if (pin::open() != pin::Fault::None) ShowErrorMessage("Unable to create DirectInput interface");
}

void destruct() {
  releaseJoystick();
  pin::close();
  unhook();
  InputState& s = inputState();
  std::memset(s.keys, 0, sizeof s.keys);
  s.mouse = pin::MouseState{};
}

void setErrorHandler(int* cell) { inputState().errorCell = cell; }

void passCoreData(CoreData* data) {
  InputState& s = inputState();
  s.core = data;
  s.wheelTotal = 0;
  // Devices are released first, so a repeated call reopens them on the current window instead of
  // opening them twice.
  releaseDevices();
  const os::WindowHandle window = data ? data->mainWindow : 0;
  // A different window needs the old hook removed before the new one is installed.
  if (s.hookedWindow && s.hookedWindow != window) unhook();
  hook(window);
  // Without the layer there is nothing to open; the constructor has said so already.
  if (!pin::isOpen()) return;
  if (const pin::Fault f = pin::openDevice(pin::Device::Keyboard, window); f != pin::Fault::None) {
    // Both devices are released before the message, so a keyboard is never left open without the
    // mouse.
    releaseDevices();
    ShowErrorMessage(keyboardSentence(f));
    return;
  }
  if (const pin::Fault f = pin::openDevice(pin::Device::Mouse, window); f != pin::Fault::None) {
    releaseDevices();
    ShowErrorMessage(mouseSentence(f));
    return;
  }
  // The window may not have the focus yet; the first read takes the devices then.
  pin::acquire(pin::Device::Keyboard);
  pin::acquire(pin::Device::Mouse);
  chooseJoystick();  // the filters as they stand: at start-up, the first controller
}

void refreshD3D(int) {}

void update() {}

// Adds in unsigned arithmetic so overflow wraps instead of being undefined: 2147483647 + 1 gives
// -2147483648.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

void readKeyboard() {
  InputState& s = inputState();
  if (pin::readKeyboard(s.keys)) return;
  pin::acquire(pin::Device::Keyboard);
  // With the keyboard lost, every key reads as up until a later read succeeds, instead of
  // reporting stale presses.
  std::memset(s.keys, 0, sizeof s.keys);
}

bool keyHeld(int scanCode) {
  if (scanCode < 0 || scanCode >= pin::kKeyCount) return false;
  return (inputState().keys[scanCode] & pin::kHeld) != 0;
}

void readMouse() {
  InputState& s = inputState();
  pin::MouseState m;
  if (!pin::readMouse(m)) {
    pin::acquire(pin::Device::Mouse);
    // One retry after acquire; a second failure empties the last read but leaves the gathered
    // moves and the wheel total as they were.
    if (!pin::readMouse(m)) {
      s.mouse = pin::MouseState{};
      return;
    }
  }
  s.mouse = m;
  s.moveX = wrappingAdd(s.moveX, m.x);
  s.moveY = wrappingAdd(s.moveY, m.y);
  s.moveZ = wrappingAdd(s.moveZ, m.z);
  // The wheel goes into both moveZ and wheelTotal; MouseMoveZ empties only the first.
  s.wheelTotal = wrappingAdd(s.wheelTotal, m.z);
}

}  // namespace input

void fillInputLink(UpdateLink& link) {
  link.life.Constructor = input::construct;
  link.life.Destructor = input::destruct;
  link.life.SetErrorHandler = input::setErrorHandler;
  link.life.PassCoreData = input::passCoreData;
  link.life.RefreshD3D = input::refreshD3D;
  link.Update = input::update;
}

}  // namespace vexlor
