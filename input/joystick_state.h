// The input module's controller record: the chosen controller, its last read, and the
// effect slots of the force commands.
#pragma once

#include <string>

#include "platform/input/controllers.h"

namespace vexlor::input {

// One slot per force command (the drag takes two); a slot keeps its effect between
// calls so the next call of the same command only changes its parameters.
enum EffectSlot : int {
  kEffectUp,
  kEffectDown,
  kEffectLeft,
  kEffectRight,
  kEffectAngle,
  kEffectFastPulse,
  kEffectJolt,
  kEffectSlowPulse,
  kEffectDragA,
  kEffectDragB,
  kEffectSlots
};

struct JoystickState {
  bool chosen = false;
  bool forceFeedback = false;  // the chosen controller came from the force-feedback pass
  std::string nameFilter;      // empty: any name
  int indexFilter = 0;         // counted among the controllers that pass the name filter
  std::string productName;     // of the chosen controller
  platform::input::ControllerState raw;     // the last read
  platform::input::ControllerState stored;  // what the joystick commands answer from
  platform::input::EffectId effects[kEffectSlots] = {};
};

JoystickState& joystickState();

// Forgets the controller, its effects and the filters (the module's constructor).
void clearJoystick();
// Releases the effects, then the controller.
void releaseJoystick();
// Chooses the controller the filters name, force-feedback controllers first; false when
// none matches.
bool chooseJoystick();
// Reads the chosen controller into the raw state (zero without one).
void readJoystickRaw();

}  // namespace vexlor::input
