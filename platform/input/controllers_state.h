// The controller half of the input layer: its state record and the haptic backends,
// shared by its source files. Not part of the interface: only platform/input includes it.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/controllers.h"

namespace vexlor::platform::input::detail {

// A controller's force-feedback device. Effect ids are > 0; 0 means failure.
class HapticDevice {
 public:
  virtual ~HapticDevice() = default;
  virtual int create(const ForceEffect& effect) = 0;
  virtual bool update(int id, const ForceEffect& effect) = 0;
  virtual bool run(int id) = 0;
  virtual void stop(int id) = 0;
  virtual void destroy(int id) = 0;
  virtual bool setAutoCenter(bool on) = 0;
};

struct HapticRecord {
  std::vector<HapticCall> calls;
  bool failNextUpdate = false;
  int lastId = 0;
};

struct VirtualRecord {
  SDL_Joystick* joystick = nullptr;  // our own handle, to set values through
  SDL_JoystickID instance = -1;
  bool forceFeedback = false;
  std::shared_ptr<HapticRecord> haptic = std::make_shared<HapticRecord>();
};

struct OpenController {
  SDL_Joystick* joystick = nullptr;
  std::unique_ptr<HapticDevice> haptic;
  std::string name;
  int low[kAxisCount] = {};
  int high[kAxisCount] = {};
};

struct ControllersState {
  bool started = false;
  OpenController open;
  std::map<int, VirtualRecord> virtuals;
  int nextVirtualId = 1;
};

ControllersState& controllers();
// Starts the joystick (and, where it exists, the haptic) subsystem; false when even the
// joystick part cannot start.
bool startControllers();
const VirtualRecord* virtualFor(SDL_JoystickID instance);

std::unique_ptr<HapticDevice> openSdlHaptic(SDL_Joystick* joystick);
std::unique_ptr<HapticDevice> openRecordingHaptic(std::shared_ptr<HapticRecord> record);

// The SDL form of an effect on a device that supports the given SDL_HAPTIC_* bits; its
// type is 0 when the device cannot play that kind of effect.
SDL_HapticEffect toSdlEffect(const ForceEffect& effect, unsigned supported);

}  // namespace vexlor::platform::input::detail
