// A headless-only build (VEXLOR_SDL off) has no controller subsystem: no controller is
// ever listed or opened, reads find none open, force feedback has no device to play on,
// and virtual controllers cannot be attached. The engine's commands then behave as on a
// machine with nothing plugged in.
#include "platform/input/controllers.h"

namespace vexlor::platform::input {

std::vector<ControllerInfo> listControllers() { return {}; }

bool openController(int) { return false; }
void closeController() {}
bool controllerOpen() { return false; }
bool controllerHasForceFeedback() { return false; }
std::string controllerName() { return {}; }
void setAxisRange(Axis, int, int) {}
ReadResult readController(ControllerState&) { return ReadResult::NotOpen; }

EffectId createEffect(const ForceEffect&) { return 0; }
bool updateEffect(EffectId, const ForceEffect&) { return false; }
bool startEffect(EffectId) { return false; }
void stopEffect(EffectId) {}
void releaseEffect(EffectId) {}
bool setAutoCenter(bool) { return false; }

int attachVirtualController(const VirtualControllerDesc&) { return 0; }
bool detachVirtualController(int) { return false; }
bool setVirtualAxis(int, int, int) { return false; }
bool setVirtualButton(int, int, bool) { return false; }
bool setVirtualHat(int, int, std::uint8_t) { return false; }
std::vector<HapticCall> virtualHapticLog(int) { return {}; }
void clearVirtualHapticLog(int) {}
void failNextVirtualHapticUpdate(int) {}

void resetControllers() {}

}  // namespace vexlor::platform::input
