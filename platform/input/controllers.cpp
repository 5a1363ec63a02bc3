// Controllers on SDL's joystick interface: the subsystem, the list, opening and reading.
#include <cmath>
#include <cstring>

#include "platform/input/controllers_state.h"

namespace vexlor::platform::input {

namespace detail {

// Every function in this file reaches the same record through here; as a function-local static it
// is built on the first call.
ControllersState& controllers() {
  static ControllersState s;
  return s;
}

bool startControllers() {
  ControllersState& s = controllers();
  // Starting is idempotent: once started, later calls return at once without touching SDL again.
  if (s.started) return true;
  // The engine reads its controller in the background too, and Ctrl+C stays the
  // terminal's.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Both hints are set before SDL_InitSubSystem, because SDL reads them when the subsystem starts.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // On failure started stays false, so the next caller tries again.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  // Force feedback is optional: without it controllers still read.
  SDL_InitSubSystem(SDL_INIT_HAPTIC);
  // Polling only: events nobody takes would pile up in SDL's queue on the headless backend.
  SDL_JoystickEventState(SDL_IGNORE);
  s.started = true;
  return true;
}

const VirtualRecord* virtualFor(SDL_JoystickID instance) {
  for (const auto& [id, v] : controllers().virtuals)
    if (v.instance == instance) return &v;
  return nullptr;
}

}  // namespace detail

namespace {

using detail::controllers;

// Whether the controller at that device index has force feedback. Virtual controllers
// say so themselves; a real one is asked through a short-lived handle.
bool hasForceFeedback(int index) {
  // A virtual controller's answer comes from its own record, found by the instance id at that
  // device index, before SDL is asked at all.
  if (const detail::VirtualRecord* v = detail::virtualFor(SDL_JoystickGetDeviceInstanceID(index)))
    return v->forceFeedback;
  // A handle that fails to open counts as no force feedback; the handle is closed again, so
  // listing leaves nothing open.
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) return false;
  const bool haptic = SDL_JoystickIsHaptic(j) == SDL_TRUE;
  SDL_JoystickClose(j);
  return haptic;
}

// Called on every open, so ranges set for an earlier controller never carry over to the next one.
void resetRanges(detail::OpenController& c) {
  for (int a = 0; a < kAxisCount; ++a) {
    c.low[a] = 0;
    c.high[a] = 65535;
  }
}

std::int32_t scaleAxis(int value, int low, int high) {
  // -32768..32767 onto low..high, so the device's centre (0) lands on the range's middle.
  const double t = (double(value) + 32768.0) / 65535.0;
  // Worked in double so wide ranges cannot overflow. With the default 0..65535: -32768 gives t 0
  // and 0; 32767 gives t 1 and 65535; 0 gives t of about 0.500008 and 32768. With -100..100, 0
  // rounds to 0.
  return static_cast<std::int32_t>(std::llround(low + t * (double(high) - double(low))));
}

std::uint32_t povOf(std::uint8_t bits) {
  // The kHat values equal SDL's hat bits, so the hat byte is matched directly; only a single
  // direction or two adjacent ones name an angle, e.g. up and right (3) gives 4500.
  switch (bits & 0x0F) {
    case kHatUp: return 0;
    case kHatUp | kHatRight: return 4500;
    case kHatRight: return 9000;
    case kHatRight | kHatDown: return 13500;
    case kHatDown: return 18000;
    case kHatDown | kHatLeft: return 22500;
    case kHatLeft: return 27000;
    case kHatLeft | kHatUp: return 31500;
    default: return kPovCentred;  // released, or opposite directions at once
  }
}

}  // namespace

std::vector<ControllerInfo> listControllers() {
  std::vector<ControllerInfo> out;
  // An empty list also stands for a subsystem that will not start.
  if (!detail::startControllers()) return out;
  SDL_JoystickUpdate();  // notices controllers plugged in since the last look
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_JoystickNameForIndex(i);
    // Place i in the list is the device index that openController takes, as long as nothing is
    // plugged in or out between the two calls.
    out.push_back(ControllerInfo{name ? name : "", hasForceFeedback(i)});
  }
  return out;
}

bool openController(int index) {
  // The old controller is closed even when this open then fails.
  closeController();
  if (!detail::startControllers()) return false;
  if (index < 0 || index >= SDL_NumJoysticks()) return false;
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) return false;
  detail::OpenController& c = controllers().open;
  c.joystick = j;
  const char* name = SDL_JoystickName(j);
  c.name = name ? name : "";
  resetRanges(c);
  // A virtual controller made with force feedback gets a recording device sharing the record's
  // log; one made without gets none. A real one gets SDL's device only when SDL reports it haptic.
  // controllerHasForceFeedback reports whether haptic was set.
  if (const detail::VirtualRecord* v = detail::virtualFor(SDL_JoystickInstanceID(j))) {
    if (v->forceFeedback) c.haptic = detail::openRecordingHaptic(v->haptic);
  } else if (SDL_JoystickIsHaptic(j) == SDL_TRUE) {
    c.haptic = detail::openSdlHaptic(j);
  }
  return true;
}

void closeController() {
  detail::OpenController& c = controllers().open;
  // The haptic device, made from this joystick handle, is dropped before the handle is closed.
  c.haptic.reset();  // its effects go with it
  if (c.joystick) SDL_JoystickClose(c.joystick);
  c.joystick = nullptr;
  c.name.clear();
}

bool controllerOpen() { return controllers().open.joystick != nullptr; }

bool controllerHasForceFeedback() { return controllers().open.haptic != nullptr; }

std::string controllerName() { return controllers().open.name; }

void setAxisRange(Axis axis, int low, int high) {
  const int a = static_cast<int>(axis);
  // Unknown axes and empty or inverted ranges are ignored. A range may be set with no controller
  // open, but the next openController puts it back to 0..65535.
  if (a < 0 || a >= kAxisCount || low >= high) return;
  controllers().open.low[a] = low;
  controllers().open.high[a] = high;
}

ReadResult readController(ControllerState& out) {
  detail::OpenController& c = controllers().open;
  if (!c.joystick) return ReadResult::NotOpen;
  // Events are ignored, so this update is what refreshes the values read below.
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(c.joystick)) {
    closeController();
    return ReadResult::Gone;
  }
  // Built fresh and copied out only at the end: axes and buttons the device lacks read 0, and out
  // is never left half written.
  ControllerState s;
  std::int32_t* axes[kAxisCount] = {&s.x,         &s.y,         &s.z,
                                    &s.rotationX, &s.rotationY, &s.rotationZ,
                                    &s.slider[0], &s.slider[1], &s.velocitySlider[0],
                                    &s.velocitySlider[1]};
  // Only as many axes as both sides have are read; the rest stay 0, not the middle of their range.
  const int axisCount = SDL_JoystickNumAxes(c.joystick);
  for (int a = 0; a < kAxisCount && a < axisCount; ++a)
    *axes[a] = scaleAxis(SDL_JoystickGetAxis(c.joystick, a), c.low[a], c.high[a]);
  const int hats = SDL_JoystickNumHats(c.joystick);
  for (int h = 0; h < kControllerHats; ++h)
    s.pov[h] = h < hats ? povOf(SDL_JoystickGetHat(c.joystick, h)) : kPovCentred;
  const int buttons = SDL_JoystickNumButtons(c.joystick);
  for (int b = 0; b < kControllerButtons && b < buttons; ++b)
    s.buttons[b] = SDL_JoystickGetButton(c.joystick, b) ? 0x80 : 0;
  out = s;
  return ReadResult::Ok;
}

// ---- Virtual controllers ------------------------------------------------------------

int attachVirtualController(const VirtualControllerDesc& desc) {
  if (!detail::startControllers()) return 0;
  SDL_VirtualJoystickDesc d;
  // Zeroing leaves every field not set below null or 0.
  std::memset(&d, 0, sizeof d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  d.naxes = static_cast<Uint16>(desc.axes);
  d.nbuttons = static_cast<Uint16>(desc.buttons);
  d.nhats = static_cast<Uint16>(desc.hats);
  d.name = desc.name.c_str();
  const int index = SDL_JoystickAttachVirtualEx(&d);
  // SDL returns the new device index, or a negative value on failure.
  if (index < 0) return 0;
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) {
    // Detached again so a controller we cannot feed does not stay attached.
    SDL_JoystickDetachVirtual(index);
    return 0;
  }
  auto& s = controllers();
  // Ids start at 1 and only grow; resetControllers leaves the counter, so ids are never reused and
  // 0 stays free for failure.
  const int id = s.nextVirtualId++;
  detail::VirtualRecord& v = s.virtuals[id];
  v.joystick = j;
  v.instance = SDL_JoystickInstanceID(j);
  v.forceFeedback = desc.forceFeedback;
  return id;
}

namespace {

detail::VirtualRecord* attachedVirtual(int id) {
  auto& v = controllers().virtuals;
  auto it = v.find(id);
  // Detached records stay in the map (their haptic log is still readable) but have no joystick, so
  // they count as not attached here.
  return it != v.end() && it->second.joystick ? &it->second : nullptr;
}

}  // namespace

bool detachVirtualController(int id) {
  detail::VirtualRecord* v = attachedVirtual(id);
  if (!v) return false;
  const int count = SDL_NumJoysticks();
  int index = -1;
  // Device indices shift as devices come and go, so the index SDL_JoystickDetachVirtual takes is
  // looked up again by instance id.
  for (int i = 0; i < count && index < 0; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == v->instance) index = i;
  SDL_JoystickClose(v->joystick);
  // The record counts as detached even when the index was not found or SDL's detach fails; the
  // result then is false.
  v->joystick = nullptr;
  return index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
}

bool setVirtualAxis(int id, int axis, int value) {
  detail::VirtualRecord* v = attachedVirtual(id);
  // The range is checked before narrowing to Sint16, so an out-of-range value fails instead of
  // wrapping.
  if (!v || value < -32768 || value > 32767) return false;
  return SDL_JoystickSetVirtualAxis(v->joystick, axis, static_cast<Sint16>(value)) == 0;
}

bool setVirtualButton(int id, int button, bool down) {
  detail::VirtualRecord* v = attachedVirtual(id);
  return v && SDL_JoystickSetVirtualButton(v->joystick, button, down ? 1 : 0) == 0;
}

bool setVirtualHat(int id, int hat, std::uint8_t bits) {
  detail::VirtualRecord* v = attachedVirtual(id);
  return v && SDL_JoystickSetVirtualHat(v->joystick, hat, bits) == 0;
}

std::vector<HapticCall> virtualHapticLog(int id) {
  auto& v = controllers().virtuals;
  auto it = v.find(id);
  // Returns a copy; an unknown id gives an empty log, while a detached one still gives its own.
  return it != v.end() ? it->second.haptic->calls : std::vector<HapticCall>{};
}

void clearVirtualHapticLog(int id) {
  auto& v = controllers().virtuals;
  if (auto it = v.find(id); it != v.end()) it->second.haptic->calls.clear();
}

void failNextVirtualHapticUpdate(int id) {
  auto& v = controllers().virtuals;
  if (auto it = v.find(id); it != v.end()) it->second.haptic->failNextUpdate = true;
}

void resetControllers() {
  auto& s = controllers();
  closeController();
  for (auto& [id, v] : s.virtuals)
    if (v.joystick) detachVirtualController(id);
  // Clearing drops the records and their haptic logs with them.
  s.virtuals.clear();
  if (s.started) {
    // The subsystems are stopped in the reverse of the order they were started, and only if they
    // were.
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  s.started = false;
}

}  // namespace vexlor::platform::input
