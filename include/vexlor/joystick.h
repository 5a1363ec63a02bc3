// Game controllers and force feedback.
//
// One controller is chosen at a time: at start-up the first one with force feedback, else
// the first one; SetControlDevice chooses by product name and index. Every joystick
// command reads the controller at the moment it is called. Without a controller (or once
// it is unplugged) every reading is 0.
//
// Ranges: JoystickX, JoystickY and JoystickZ run -1000..1000 (0 centred). The twists and
// sliders keep the controller's full range 0..65535 (about 32768 centred). Axes are taken
// in the order the controller reports them: x, y, z, the three twists, sliders A and B,
// then sliders C and D (the ninth and tenth axes; 0 on controllers with fewer).
//
// Force feedback needs a controller that has it (runtime error 4101 otherwise).
// Magnitudes are 0..100 (4102 above), angles 0..360 degrees clockwise from straight ahead
// (4104 above), delays in milliseconds, 0 for "until stopped" (4103 when negative).
// Effects of the same command replace each other; different commands play together.
#pragma once

namespace vexlor {

// 1 while the stick is pushed that way, else 0.
int JoystickUp();
int JoystickDown();
int JoystickLeft();
int JoystickRight();
int JoystickX();
int JoystickY();
int JoystickZ();
int JoystickTwistX();
int JoystickTwistY();
int JoystickTwistZ();
int JoystickSliderA();
int JoystickSliderB();
int JoystickSliderC();
int JoystickSliderD();
// Hats 0..3: hundredths of a degree clockwise from straight ahead, -1 when released (and
// for any other hat number).
int JoystickHatAngle(int hat);
// Buttons 0, 1, 2, 3: 1 while held.
int JoystickFireA();
int JoystickFireB();
int JoystickFireC();
int JoystickFireD();
// Buttons 0..31: 1 while held; 0 for other numbers.
int JoystickFireX(int button);
// The x, y and z axes as just read, for code that polls them on its own schedule: the
// other joystick commands still answer from their own last read.
int JoystickRawX();
int JoystickRawY();
int JoystickRawZ();

// Fills the result list with the attached controllers' product names; an item's first
// value is 1 when a controller of that name has force feedback.
void ListControlDevices();
// Chooses the controller of that product name (exactly as listed; empty or null: any
// name) and index among the controllers of that name, force-feedback ones first. 4001
// when none matches (no controller is chosen then).
void SetControlDevice(const char* name);
void SetControlDevice(const char* name, int index);
// The chosen controller's product name (empty when none). Frees oldString.
char* ControlDevice(char* oldString);

// Push from below, above, the right and the left for a tenth of a second.
void ForceUp(int magnitude);
void ForceDown(int magnitude);
void ForceLeft(int magnitude);
void ForceRight(int magnitude);
// A push from that angle, for delay ms (whole seconds of it, plus 50 ms).
void ForceAngle(int magnitude, int angle, int delay);
// Vibrations of 20 and 10 pulses a second, a single push, and resistance to movement;
// each for delay + 50 ms.
void ForceFastPulse(int magnitude, int delay);
void ForceSlowPulse(int magnitude, int delay);
void ForceJolt(int magnitude, int delay);
void ForceDrag(int magnitude, int delay);
void ForceStopAll();
// The controller's own pull back to the centre.
void ForceAutoCenterOn();
void ForceAutoCenterOff();

}  // namespace vexlor
