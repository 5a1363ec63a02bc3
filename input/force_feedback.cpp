// Force feedback commands: each fills its effect slot's parameters and plays it.
#include <cmath>
#include <cstdint>

#include "core/core_data.h"
#include "input/joystick_state.h"
#include "vexlor/joystick.h"

namespace vexlor {

namespace {

namespace pin = platform::input;
using input::EffectSlot;

// Runtime error codes for RaiseRuntimeError; each check below raises its code and makes the
// command return without touching the device.
constexpr int kErrNoForceFeedback = 4101;
constexpr int kErrMagnitude = 4102;
constexpr int kErrDelay = 4103;
constexpr int kErrAngle = 4104;

constexpr std::uint32_t kNudgeUs = 100000;  // the four directional pushes last 0.1 s

// Force commands act only when the chosen controller came from the force-feedback pass; the flag
// is cleared when the controller is released or unplugged.
bool forceReady() {
  if (input::joystickState().forceFeedback) return true;
  RaiseRuntimeError(kErrNoForceFeedback);
  return false;
}

// Only the upper bound is tested; the value is later scaled by 100, so 100 becomes a magnitude of
// 10000.
bool magnitudeOk(int magnitude) {
  if (magnitude <= 100) return true;
  RaiseRuntimeError(kErrMagnitude);
  return false;
}

bool delayOk(int delay) {
  if (delay >= 0) return true;
  RaiseRuntimeError(kErrDelay);
  return false;
}

// delay ms plus 50 ms, played until stopped when delay is 0.
std::uint32_t durationUs(int delay) {
  if (delay == 0) return pin::kInfiniteDuration;
  // For delay 1500: (1.5 + 0.05) * 1000000 = 1550000 microseconds, rounded to the nearest whole.
  return static_cast<std::uint32_t>(std::llround((double(delay) / 1000.0 + 0.05) * 1000000.0));
}

// Direction is in hundredths of a degree, as ForceAngle's angle * 100 shows, so ForceUp's 18000 is
// 180 degrees.
pin::ForceEffect constantForce(int magnitude, int directionHundredths, std::uint32_t duration) {
  pin::ForceEffect e;
  e.kind = pin::EffectKind::Constant;
  e.direction[0] = directionHundredths;
  e.magnitude = magnitude * 100;
  e.durationUs = duration;
  return e;
}

pin::ForceEffect pulse(int magnitude, std::uint32_t periodUs, int delay) {
  pin::ForceEffect e;
  e.kind = pin::EffectKind::Periodic;
  e.magnitude = magnitude * 100;
  e.periodUs = periodUs;
  e.durationUs = durationUs(delay);
  return e;
}

// One half of the drag: a damper with a Cartesian direction, coefficient magnitude * 50 (100 gives
// 5000) and saturation fixed at 10000; ForceDrag plays two of them with opposite directions.
pin::ForceEffect drag(int magnitude, int dx, int dy, int delay) {
  pin::ForceEffect e;
  e.kind = pin::EffectKind::Damper;
  e.cartesian = true;
  e.direction[0] = dx;
  e.direction[1] = dy;
  e.positiveCoefficient = magnitude * 50;
  e.positiveSaturation = 10000;
  e.durationUs = durationUs(delay);
  return e;
}

// A slot with an effect takes the new parameters and plays again from the start; a device
// that cannot change that effect gets a new one. Device failures are quiet.
void play(EffectSlot slot, const pin::ForceEffect& e) {
  // A reference into the slot table, so the ids written below stay recorded for the next call and
  // for ForceStopAll.
  pin::EffectId& id = input::joystickState().effects[slot];
  if (id != 0) {
    if (pin::updateEffect(id, e)) {
      pin::startEffect(id);
      return;
    }
    // The old effect is released and its slot emptied before creating, so a failed create leaves 0
    // in the slot instead of a released id.
    pin::releaseEffect(id);
    id = 0;
  }
  // An id of 0 means the create failed; the slot stays empty and nothing plays.
  id = pin::createEffect(e);
  if (id != 0) pin::startEffect(id);
}

void push(EffectSlot slot, int magnitude, int directionHundredths) {
  if (!forceReady() || !magnitudeOk(magnitude)) return;
  play(slot, constantForce(magnitude, directionHundredths, kNudgeUs));
}

}  // namespace

// Each push lasts kNudgeUs and reuses its own slot, so repeated calls for one direction restart a
// single effect.
void ForceUp(int magnitude) { push(input::kEffectUp, magnitude, 18000); }
void ForceDown(int magnitude) { push(input::kEffectDown, magnitude, 0); }
void ForceLeft(int magnitude) { push(input::kEffectLeft, magnitude, 9000); }
void ForceRight(int magnitude) { push(input::kEffectRight, magnitude, 27000); }

void ForceAngle(int magnitude, int angle, int delay) {
  if (!forceReady() || !magnitudeOk(magnitude)) return;
  if (angle > 360) {
    RaiseRuntimeError(kErrAngle);
    return;
  }
  if (!delayOk(delay)) return;
  // This push counts its delay in whole seconds (1500 ms plays for 1.05 s).
  const std::uint32_t duration =
      delay == 0 ? pin::kInfiniteDuration
                 : static_cast<std::uint32_t>(delay / 1000) * 1000000u + 50000u;
  play(input::kEffectAngle, constantForce(magnitude, angle * 100, duration));
}

void ForceFastPulse(int magnitude, int delay) {
  if (!forceReady() || !magnitudeOk(magnitude) || !delayOk(delay)) return;
  // The fast pulse has a 0.05 s period and the slow one 0.1 s; both take their length from
  // durationUs.
  play(input::kEffectFastPulse, pulse(magnitude, 50000, delay));
}

void ForceSlowPulse(int magnitude, int delay) {
  if (!forceReady() || !magnitudeOk(magnitude) || !delayOk(delay)) return;
  play(input::kEffectSlowPulse, pulse(magnitude, 100000, delay));
}

void ForceJolt(int magnitude, int delay) {
  if (!forceReady() || !magnitudeOk(magnitude) || !delayOk(delay)) return;
  play(input::kEffectJolt, constantForce(magnitude, 0, durationUs(delay)));
}

void ForceDrag(int magnitude, int delay) {
  if (!forceReady() || !magnitudeOk(magnitude) || !delayOk(delay)) return;
  play(input::kEffectDragA, drag(magnitude, 1, 1, delay));
  play(input::kEffectDragB, drag(magnitude, -1, -1, delay));
}

// Effects are stopped but kept in their slots, so the next command of each kind updates and
// restarts its effect.
void ForceStopAll() {
  if (!forceReady()) return;
  for (pin::EffectId id : input::joystickState().effects)
    if (id != 0) pin::stopEffect(id);
}

// Choosing a controller switches auto-centre off, so this setting lasts only until the next
// SetControlDevice.
void ForceAutoCenterOn() {
  if (forceReady()) pin::setAutoCenter(true);
}

void ForceAutoCenterOff() {
  if (forceReady()) pin::setAutoCenter(false);
}

}  // namespace vexlor
