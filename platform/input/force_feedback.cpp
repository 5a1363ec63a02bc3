// Force feedback: effects on the open controller's haptic device, SDL's haptic interface
// as the real device, and the recording device of virtual controllers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/input/controllers_state.h"

namespace vexlor::platform::input {

namespace detail {

namespace {

// Effect values in engine units (10000 = full) onto SDL's signed and unsigned 16 bits.
Sint16 signedLevel(int value) {
  // Clamps to -10000..10000, then scales so that full strength maps to 32767. For example, 5000
  // becomes lround(16383.5) = 16384, and -10000 becomes -32767, never -32768.
  const long v = std::lround(double(std::clamp(value, -10000, 10000)) * 32767.0 / 10000.0);
  return static_cast<Sint16>(v);
}

Uint16 unsignedLevel(int value) {
  const long v = std::lround(double(std::clamp(value, 0, 10000)) * 65535.0 / 10000.0);
  return static_cast<Uint16>(v);
}

// Converts microseconds to SDL's milliseconds, rounding to nearest: 1499 us gives 1 ms and 1500 us
// gives 2 ms. Widening to 64 bits keeps the added 500 from wrapping near the top of the 32-bit
// range.
Uint32 lengthMs(std::uint32_t us) {
  if (us == kInfiniteDuration) return SDL_HAPTIC_INFINITY;
  return static_cast<Uint32>((std::uint64_t{us} + 500) / 1000);
}

SDL_HapticDirection directionOf(const ForceEffect& e) {
  SDL_HapticDirection d;
  // Zeroing first leaves the direction components that are not written (the third, and the second
  // for polar) at 0.
  std::memset(&d, 0, sizeof d);
  if (e.cartesian) {
    d.type = SDL_HAPTIC_CARTESIAN;
    d.dir[0] = e.direction[0];
    d.dir[1] = e.direction[1];
  } else {
    // Both count hundredths of a degree clockwise from north; SDL wants them in 0..35999.
    d.type = SDL_HAPTIC_POLAR;
    // The double modulo wraps negative angles into range. For example, -9000 % 36000 is -9000;
    // adding 36000 gives 27000, and the final % 36000 keeps it at 27000.
    d.dir[0] = ((e.direction[0] % 36000) + 36000) % 36000;
  }
  return d;
}

// The first periodic wave the device can play, in the order devices usually list them.
Uint16 periodicWave(unsigned supported) {
  for (Uint16 wave : {Uint16(SDL_HAPTIC_SINE), Uint16(SDL_HAPTIC_TRIANGLE),
                      Uint16(SDL_HAPTIC_SAWTOOTHUP), Uint16(SDL_HAPTIC_SAWTOOTHDOWN)})
    if (supported & wave) return wave;
  return 0;
}

}  // namespace

// Fills SDL's effect from an engine effect, limited by the device's query bits in `supported`.
// When the kind is unsupported or is none of the three handled kinds, the zeroed struct comes back
// with type 0, which create and update treat as failure.
SDL_HapticEffect toSdlEffect(const ForceEffect& e, unsigned supported) {
  SDL_HapticEffect s;
  std::memset(&s, 0, sizeof s);
  switch (e.kind) {
    case EffectKind::Constant:
      if (!(supported & SDL_HAPTIC_CONSTANT)) break;
      s.type = SDL_HAPTIC_CONSTANT;
      s.constant.direction = directionOf(e);
      s.constant.length = lengthMs(e.durationUs);
      s.constant.level = signedLevel(e.magnitude);
      break;
    case EffectKind::Periodic:
      s.type = periodicWave(supported);
      if (!s.type) break;
      s.periodic.direction = directionOf(e);
      s.periodic.length = lengthMs(e.durationUs);
      // The period is truncated, not rounded, to whole milliseconds and capped at 65535 so it fits
      // SDL's 16-bit field. For example, 2500 us becomes 2 ms, and anything under 1000 us becomes
      // 0.
      s.periodic.period = static_cast<Uint16>(std::min<std::uint32_t>(e.periodUs / 1000, 65535));
      s.periodic.magnitude = signedLevel(e.magnitude);
      s.periodic.offset = signedLevel(e.offset);
      // Phase is in hundredths of a degree, wrapped into 0..35999 the same way as a polar
      // direction.
      s.periodic.phase = static_cast<Uint16>(((e.phase % 36000) + 36000) % 36000);
      break;
    case EffectKind::Damper:
      if (!(supported & SDL_HAPTIC_DAMPER)) break;
      s.type = SDL_HAPTIC_DAMPER;
      s.condition.direction = directionOf(e);
      s.condition.length = lengthMs(e.durationUs);
      // The same condition values go to the first two axes; the third axis entries stay zero from
      // the memset.
      for (int axis = 0; axis < 2; ++axis) {
        s.condition.right_sat[axis] = unsignedLevel(e.positiveSaturation);
        s.condition.left_sat[axis] = unsignedLevel(e.negativeSaturation);
        s.condition.right_coeff[axis] = signedLevel(e.positiveCoefficient);
        s.condition.left_coeff[axis] = signedLevel(e.negativeCoefficient);
        s.condition.deadband[axis] = unsignedLevel(e.deadBand);
        s.condition.center[axis] = signedLevel(e.conditionOffset);
      }
      break;
  }
  return s;
}

namespace {

// Owns an opened SDL haptic handle and closes it on destruction. The ids it returns are SDL's
// effect index plus one, so 0 can mean failure; every later call subtracts one before reaching
// SDL.
class SdlHaptic final : public HapticDevice {
 public:
  // The device's capability bits are queried once here and reused for every effect conversion
  // afterwards.
  explicit SdlHaptic(SDL_Haptic* haptic)
      : haptic_(haptic), supported_(SDL_HapticQuery(haptic)) {
    // Effects play at their own strength: the device's overall gain stays at full.
    if (supported_ & SDL_HAPTIC_GAIN) SDL_HapticSetGain(haptic_, 100);
  }
  ~SdlHaptic() override { SDL_HapticClose(haptic_); }

  int create(const ForceEffect& e) override {
    SDL_HapticEffect s = toSdlEffect(e, supported_);
    // Type 0 means the device cannot play this kind, so the result is id 0 and SDL is never asked.
    if (!s.type) return 0;
    const int id = SDL_HapticNewEffect(haptic_, &s);
    // SDL indices start at 0 and errors are negative. Shifting by one keeps 0 free as the failure
    // value, so SDL index 0 becomes id 1.
    return id < 0 ? 0 : id + 1;
  }
  bool update(int id, const ForceEffect& e) override {
    SDL_HapticEffect s = toSdlEffect(e, supported_);
    return s.type && SDL_HapticUpdateEffect(haptic_, id - 1, &s) == 0;
  }
  // Runs the effect for a single iteration.
  bool run(int id) override { return SDL_HapticRunEffect(haptic_, id - 1, 1) == 0; }
  void stop(int id) override { SDL_HapticStopEffect(haptic_, id - 1); }
  void destroy(int id) override { SDL_HapticDestroyEffect(haptic_, id - 1); }
  bool setAutoCenter(bool on) override {
    // A device without autocenter reports false and SDL is not called.
    if (!(supported_ & SDL_HAPTIC_AUTOCENTER)) return false;
    return SDL_HapticSetAutocenter(haptic_, on ? 100 : 0) == 0;
  }

 private:
  SDL_Haptic* haptic_;
  unsigned supported_;
};

// Plays nothing. It appends every call to the shared HapticRecord, so the record's holder can
// check the calls in order afterwards.
class RecordingHaptic final : public HapticDevice {
 public:
  explicit RecordingHaptic(std::shared_ptr<HapticRecord> record) : record_(std::move(record)) {}

  int create(const ForceEffect& e) override {
    // Ids come from the counter kept in the record, so devices that share one record never hand
    // out the same id twice.
    const int id = ++record_->lastId;
    log(HapticCall::Op::Create, id, e);
    return id;
  }
  bool update(int id, const ForceEffect& e) override {
    log(HapticCall::Op::Update, id, e);
    // failNextUpdate makes exactly one update return false and then clears itself. The call is
    // logged either way.
    if (!record_->failNextUpdate) return true;
    record_->failNextUpdate = false;
    return false;
  }
  bool run(int id) override {
    // Start, stop and release log a default effect; only create and update carry parameters.
    log(HapticCall::Op::Start, id, {});
    return true;
  }
  void stop(int id) override { log(HapticCall::Op::Stop, id, {}); }
  void destroy(int id) override { log(HapticCall::Op::Release, id, {}); }
  bool setAutoCenter(bool on) override {
    HapticCall c;
    c.op = HapticCall::Op::AutoCenter;
    c.on = on;
    record_->calls.push_back(c);
    return true;
  }

 private:
  void log(HapticCall::Op op, int id, const ForceEffect& e) {
    HapticCall c;
    c.op = op;
    c.effect = id;
    c.params = e;
    record_->calls.push_back(c);
  }
  std::shared_ptr<HapticRecord> record_;
};

}  // namespace

std::unique_ptr<HapticDevice> openSdlHaptic(SDL_Joystick* joystick) {
  SDL_Haptic* h = SDL_HapticOpenFromJoystick(joystick);
  // Null when SDL cannot open a haptic device for this joystick; otherwise SdlHaptic takes
  // ownership of the handle.
  if (!h) return nullptr;
  return std::make_unique<SdlHaptic>(h);
}

std::unique_ptr<HapticDevice> openRecordingHaptic(std::shared_ptr<HapticRecord> record) {
  return std::make_unique<RecordingHaptic>(std::move(record));
}

}  // namespace detail

namespace {

// Returns the open controller's haptic device, or null. Every public call below checks for null,
// so each one does nothing, or reports 0 or false, when no device is present.
detail::HapticDevice* haptic() { return detail::controllers().open.haptic.get(); }

}  // namespace

EffectId createEffect(const ForceEffect& effect) {
  detail::HapticDevice* h = haptic();
  // 0 covers both a missing device and a device that refused the effect.
  return h ? h->create(effect) : 0;
}

bool updateEffect(EffectId id, const ForceEffect& effect) {
  detail::HapticDevice* h = haptic();
  // An id not above 0, such as the 0 from a failed create, is rejected before it reaches the
  // device.
  return h && id > 0 && h->update(id, effect);
}

bool startEffect(EffectId id) {
  detail::HapticDevice* h = haptic();
  return h && id > 0 && h->run(id);
}

void stopEffect(EffectId id) {
  // Stop and release silently do nothing without a device or a positive id.
  if (detail::HapticDevice* h = haptic(); h && id > 0) h->stop(id);
}

void releaseEffect(EffectId id) {
  if (detail::HapticDevice* h = haptic(); h && id > 0) h->destroy(id);
}

bool setAutoCenter(bool on) {
  detail::HapticDevice* h = haptic();
  return h && h->setAutoCenter(on);
}

}  // namespace vexlor::platform::input
