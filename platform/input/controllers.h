// Game controllers (joysticks, pads, wheels) and their force feedback, read by polling.
//
// Controllers are numbered by their place in listControllers(), which is the system's
// order at the moment of the call. One controller is open at a time. Its state is read in
// the extended layout the engine expects: six axes, two sliders, four hats and 128
// buttons. Axes are mapped in the order the system reports them: 0..5 are x, y, z and the
// three rotations, 6 and 7 the sliders, 8 and 9 the "velocity" sliders (a controller
// reports no velocities of its own, so its ninth and tenth axes fill them); further axes
// are not read. Every axis is scaled linearly onto a range, 0..65535 until setAxisRange()
// says otherwise, with no dead zone. Hats read in hundredths of a degree clockwise from
// north, kPovCentred when released; buttons read kHeld when down.
//
// The controller subsystem starts on first use and reads controllers whether or not one of
// the program's windows has the focus. It needs no display. A headless-only build (no
// SDL) has no controllers at all: nothing is listed, nothing opens, virtual controllers
// do not attach.
//
// Force feedback: effects are described in the units the engine's commands use
// (magnitudes -10000..10000, polar directions in hundredths of a degree counted clockwise
// from north, the direction the force comes from, durations and periods in microseconds)
// and handed to the controller's haptic device, which converts them to its own units.
//
// Virtual controllers are controllers of our own making, attached like real ones: a
// program can feed them (on-screen pads, replays), and tests drive the engine with them.
// One made with force feedback records every effect call instead of moving anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::platform::input {

inline constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;
inline constexpr int kControllerButtons = 128;
inline constexpr int kControllerHats = 4;

struct ControllerState {
  std::int32_t x = 0, y = 0, z = 0;
  std::int32_t rotationX = 0, rotationY = 0, rotationZ = 0;
  std::int32_t slider[2] = {};
  std::uint32_t pov[kControllerHats] = {};
  std::uint8_t buttons[kControllerButtons] = {};
  std::int32_t velocitySlider[2] = {};
};

enum class Axis { X, Y, Z, RotationX, RotationY, RotationZ, SliderA, SliderB, SliderC, SliderD };
inline constexpr int kAxisCount = 10;

struct ControllerInfo {
  std::string name;  // the product name
  bool forceFeedback = false;
};

// ---- Controllers --------------------------------------------------------------------

std::vector<ControllerInfo> listControllers();

// Opens the controller at that place of listControllers(), closing the open one (and its
// effects) first. Axis ranges go back to 0..65535. False when it cannot be opened.
bool openController(int index);
void closeController();
bool controllerOpen();
bool controllerHasForceFeedback();
std::string controllerName();
void setAxisRange(Axis axis, int low, int high);

enum class ReadResult {
  Ok,
  NotOpen,  // no controller is open; out is left as it was
  Gone,     // the controller was unplugged; it is closed now and out is left as it was
};
ReadResult readController(ControllerState& out);

// ---- Force feedback -------------------------------------------------------------------

enum class EffectKind { Constant, Periodic, Damper };
inline constexpr std::uint32_t kInfiniteDuration = 0xFFFFFFFFu;

struct ForceEffect {
  EffectKind kind = EffectKind::Constant;
  bool cartesian = false;      // direction: polar (direction[0]) or x, y components
  int direction[2] = {0, 0};
  int magnitude = 0;           // constant and periodic
  std::uint32_t durationUs = kInfiniteDuration;
  std::uint32_t periodUs = 0;  // periodic
  int offset = 0;              // periodic
  int phase = 0;               // periodic, hundredths of a degree
  // Damper: the condition on each axis.
  int conditionOffset = 0;
  int positiveCoefficient = 0, negativeCoefficient = 0;  // -10000..10000
  int positiveSaturation = 0, negativeSaturation = 0;    // 0..10000
  int deadBand = 0;                                      // 0..10000
  bool operator==(const ForceEffect&) const = default;
};

using EffectId = int;  // 0: none

// Each needs an open controller with force feedback; failures change nothing.
EffectId createEffect(const ForceEffect& effect);
bool updateEffect(EffectId id, const ForceEffect& effect);  // new parameters; not started
bool startEffect(EffectId id);                              // plays once from its start
void stopEffect(EffectId id);
void releaseEffect(EffectId id);
bool setAutoCenter(bool on);

// ---- Virtual controllers -------------------------------------------------------------

enum HatBits : std::uint8_t { kHatUp = 1, kHatRight = 2, kHatDown = 4, kHatLeft = 8 };

struct VirtualControllerDesc {
  std::string name = "Virtual Controller";
  int axes = 6;
  int buttons = 32;
  int hats = 1;
  bool forceFeedback = false;
};

// Returns the new controller's id (> 0), or 0 when it could not be attached.
int attachVirtualController(const VirtualControllerDesc& desc);
bool detachVirtualController(int id);
// Axis values span -32768..32767; hats take HatBits. They are read from the next read on.
bool setVirtualAxis(int id, int axis, int value);
bool setVirtualButton(int id, int button, bool down);
bool setVirtualHat(int id, int hat, std::uint8_t bits);

// What a recording haptic device was asked to do.
struct HapticCall {
  enum class Op { Create, Update, Start, Stop, Release, AutoCenter };
  Op op = Op::Create;
  int effect = 0;  // the EffectId it concerns (Create: the one it returned)
  ForceEffect params;  // Create and Update
  bool on = false;     // AutoCenter
};
// The calls made on a virtual controller's haptic device so far (kept after detaching).
std::vector<HapticCall> virtualHapticLog(int id);
void clearVirtualHapticLog(int id);
// The next Update on that device fails (once), as a device that cannot change a playing
// effect does.
void failNextVirtualHapticUpdate(int id);

// Back to a fresh process: controllers closed, virtual ones detached, subsystem stopped.
void resetControllers();

}  // namespace vexlor::platform::input
