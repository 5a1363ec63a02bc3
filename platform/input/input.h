// Keyboard and mouse as polled devices, kept from the window messages of one window.
//
// The keyboard is a 256-entry table indexed by set-1 scan code, extended keys at
// code + 128 (so Up is 200 and right Ctrl 157); a held key reads 0x80, a free key 0.
// The mouse reports relative motion in screen pixels, the wheel (120 per notch) and four
// buttons, gathered since the previous read. Both window backends turn their device
// events into the same messages, so whatever feeds observe() every message of the bound
// window feeds both backends alike.
//
// A device is bound to a window and must be acquired before it can be read; acquiring
// succeeds only while that window (or a child of it) has the keyboard focus. When the
// window loses the focus the devices are lost: held keys and buttons are forgotten, and
// reads fail until the device is acquired again.
#pragma once

#include <cstdint>

#include "platform/os/window.h"

namespace vexlor::platform::input {

inline constexpr int kKeyCount = 256;
inline constexpr std::uint8_t kHeld = 0x80;

enum class Device { Keyboard, Mouse };

// What opening the layer or a device can run into, one value per set-up step.
enum class Fault {
  None,
  NoContext,       // the layer itself could not start
  NoDevice,        // no such device
  BadFormat,       // the device cannot report in the expected layout
  BadWindow,       // the window cannot own the device
};

struct MouseState {
  std::int32_t x = 0, y = 0, z = 0;  // motion since the previous read; z is the wheel
  std::uint8_t buttons[4] = {};      // left, right, middle, fourth: kHeld when down
};

// ---- The layer ------------------------------------------------------------------

Fault open();
void close();  // closes both devices and the open controller as well
bool isOpen();

// ---- Devices ----------------------------------------------------------------------

// Binds the device to a window (closing an earlier binding). Needs the layer open.
Fault openDevice(Device device, os::WindowHandle window);
void closeDevice(Device device);
bool isDeviceOpen(Device device);
// True when the device is (now) acquired.
bool acquire(Device device);
void unacquire(Device device);

// Copies the key table; false (and nothing copied) when the keyboard is not acquired.
bool readKeyboard(std::uint8_t (&keys)[kKeyCount]);
// Takes the motion gathered since the previous read and the buttons held now; false
// when the mouse is not acquired.
bool readMouse(MouseState& out);

// Feeds one message. Messages for windows other than a device's own are ignored.
void observe(const os::Message& message);

// ---- The pointer ------------------------------------------------------------------

// One step of the pointer's display counter; returns the new count (shown while >= 0).
int showPointer(bool show);
// Moves the real pointer to a screen position. The jump is not motion: the mouse
// reports no movement for it.
void warpPointer(int screenX, int screenY);

// ---- Tests ------------------------------------------------------------------------

// The next set-up step of this kind on this device reports the fault (once).
// NoContext applies to open(); the others to openDevice().
void injectFault(Device device, Fault fault);
// Back to a freshly started process: no layer, no devices, no injected faults, no
// controllers (see controllers.h).
void reset();

}  // namespace vexlor::platform::input
