// Reading the chosen controller, and the joystick commands that answer from the read.
#include "input/joystick_state.h"
#include "platform/input/input.h"
#include "vexlor/joystick.h"

namespace vexlor {

namespace input {

namespace pin = platform::input;

// With no controller chosen the raw state is zeroed, so every command answers zero axes and
// released buttons.
void readJoystickRaw() {
  JoystickState& s = joystickState();
  if (!s.chosen) {
    s.raw = pin::ControllerState{};
    return;
  }
  pin::ControllerState now;
  switch (pin::readController(now)) {
    case pin::ReadResult::Ok:
      s.raw = now;
      break;
    case pin::ReadResult::Gone:
      // Unplugged: the layer has let the controller and its effects go. Nothing stays
      // held; the program chooses again with SetControlDevice once it is back.
      for (pin::EffectId& id : s.effects) id = 0;
      s.chosen = false;
      s.forceFeedback = false;
      s.raw = pin::ControllerState{};
      break;
    case pin::ReadResult::NotOpen:
      s.raw = pin::ControllerState{};
      break;
  }
}

}  // namespace input

namespace {

// Each command reads the controller anew and answers from stored, a copy of that read.
const platform::input::ControllerState& read() {
  input::JoystickState& s = input::joystickState();
  input::readJoystickRaw();
  s.stored = s.raw;
  return s.stored;
}

int pressed(int button) {
  return (read().buttons[button] & platform::input::kHeld) != 0 ? 1 : 0;
}

}  // namespace

int JoystickUp() { return read().y < 0 ? 1 : 0; }
int JoystickDown() { return read().y > 0 ? 1 : 0; }
int JoystickLeft() { return read().x < 0 ? 1 : 0; }
int JoystickRight() { return read().x > 0 ? 1 : 0; }
int JoystickX() { return read().x; }
int JoystickY() { return read().y; }
int JoystickZ() { return read().z; }
int JoystickTwistX() { return read().rotationX; }
int JoystickTwistY() { return read().rotationY; }
int JoystickTwistZ() { return read().rotationZ; }
int JoystickSliderA() { return read().slider[0]; }
int JoystickSliderB() { return read().slider[1]; }
int JoystickSliderC() { return read().velocitySlider[0]; }
int JoystickSliderD() { return read().velocitySlider[1]; }

int JoystickHatAngle(int hat) {
  const platform::input::ControllerState& s = read();
  // The read comes before the range check, so even a bad hat index refreshes the stored state.
  if (hat < 0 || hat >= platform::input::kControllerHats) return -1;
  return static_cast<int>(s.pov[hat]);  // released reads all bits set: -1
}

int JoystickFireA() { return pressed(0); }
int JoystickFireB() { return pressed(1); }
int JoystickFireC() { return pressed(2); }
int JoystickFireD() { return pressed(3); }

int JoystickFireX(int button) {
  if (button < 0 || button > 31) {
    // A button out of range still performs the read so stored stays current, then answers not
    // pressed.
    read();
    return 0;
  }
  return pressed(button);
}

// The raw commands read into raw only and leave stored as the last other joystick command left it.
int JoystickRawX() {
  input::readJoystickRaw();
  return input::joystickState().raw.x;
}

int JoystickRawY() {
  input::readJoystickRaw();
  return input::joystickState().raw.y;
}

int JoystickRawZ() {
  input::readJoystickRaw();
  return input::joystickState().raw.z;
}

}  // namespace vexlor
