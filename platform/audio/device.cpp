// Opening and closing the one device, the feeder thread, loopback rendering, and the
// listener with its deferred changes.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/device_core.h"

namespace vexlor::platform::audio {

namespace detail {

namespace {

// Streams also hold the device through shared_ptr, so a device can outlive its last release until
// those streams are gone.
std::shared_ptr<Device> gDevice;  // engine's thread only
// Counts acquireDevice calls not yet matched by releaseDevice. It stays 0 when opening fails, and
// then gDevice is null.
int gUsers = 0;

// Small enough that a stream's queue (several times larger) never runs dry between two
// services, even at high playback rates.
constexpr int kSliceFrames = 512;
// The feeder wakes this often unless it is notified sooner.
constexpr auto kWorkerPeriod = std::chrono::milliseconds(10);
// The silent device catches up at most this much after a stall; older time is dropped.
constexpr int kMaxCatchUpSeconds = 1;

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Opening OpenAL's default output on a machine with no sound at all costs time and
// prints the sound libraries' complaints; a machine with somewhere to send sound has a
// sound card node or a sound server's socket.
bool outputLikely() {
  // Any one sign is enough: an ALSA or OSS node, a PulseAudio server named in the environment, or
  // a PulseAudio or PipeWire socket in the runtime directory.
  if (exists("/dev/snd") || exists("/dev/dsp")) return true;
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    const std::string dir = run;
    if (exists(dir + "/pulse/native") || exists(dir + "/pipewire-0")) return true;
  }
  return false;
}

// Every flat sound holds two sources from the moment it is loaded; OpenAL's default
// allowance (256) would cap a program at a hundred-odd sounds.
constexpr ALCint kSourceCount = 2048;

// Asks for 2048 mono and 2048 stereo sources. The rate is the one the device reports, or
// kDefaultRate when it reports none.
std::shared_ptr<Device> openOutput() {
  ALCdevice* dev = alcOpenDevice(nullptr);
  if (!dev) return nullptr;
  const ALCint attributes[] = {ALC_MONO_SOURCES, kSourceCount, ALC_STEREO_SOURCES, kSourceCount, 0};
  ALCcontext* ctx = alcCreateContext(dev, attributes);
  if (!ctx) {
    alcCloseDevice(dev);
    return nullptr;
  }
  auto d = std::make_shared<Device>();
  d->kind = DeviceKind::Output;
  d->device = dev;
  d->context = ctx;
  ALCint rate = 0;
  alcGetIntegerv(dev, ALC_FREQUENCY, 1, &rate);
  d->rate = rate > 0 ? rate : kDefaultRate;
  return d;
}

// Needs ALC_SOFT_loopback and stereo float rendering at rate, otherwise it gives null. The device
// takes the kind passed in, either Silent or Loopback.
std::shared_ptr<Device> openLoopback(DeviceKind kind, int rate) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  ALCdevice* dev = alcLoopbackOpenDeviceSOFT(nullptr);
  if (!dev) return nullptr;
  if (!alcIsRenderFormatSupportedSOFT(dev, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    alcCloseDevice(dev);
    return nullptr;
  }
  // No head-related filtering and no limiter: what is mixed is exactly what the levels
  // say, which is what tests compare against.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                               ALC_FREQUENCY,            rate,
                               ALC_HRTF_SOFT,            ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,
                               ALC_MONO_SOURCES,         kSourceCount,
                               ALC_STEREO_SOURCES,       kSourceCount,
                               0};
  ALCcontext* ctx = alcCreateContext(dev, attributes);
  if (!ctx) {
    alcCloseDevice(dev);
    return nullptr;
  }
  auto d = std::make_shared<Device>();
  d->kind = kind;
  d->device = dev;
  d->context = ctx;
  d->rate = rate;
  return d;
}

// An unset or empty value, or "auto", gives Output. "output" also sets insist, so the device is
// opened even when outputLikely says no. Any other unknown value falls back to plain Output.
DeviceKind kindFromSetting(bool& insist) {
  insist = false;
  const char* value = std::getenv("VEXLOR_AUDIO");
  if (!value || !*value || std::strcmp(value, "auto") == 0) return DeviceKind::Output;
  if (std::strcmp(value, "none") == 0) return DeviceKind::None;
  if (std::strcmp(value, "silent") == 0) return DeviceKind::Silent;
  if (std::strcmp(value, "loopback") == 0) return DeviceKind::Loopback;
  insist = std::strcmp(value, "output") == 0;
  return DeviceKind::Output;
}

std::shared_ptr<Device> open(DeviceKind kind, int rate, bool insist) {
  std::shared_ptr<Device> d;
  switch (kind) {
    case DeviceKind::None:
      return nullptr;
    case DeviceKind::Output:
      if (insist || outputLikely()) d = openOutput();
      // When the output was not tried or did not open, a Silent loopback at rate takes its place,
      // even when insist is set.
      if (!d) d = openLoopback(DeviceKind::Silent, rate);
      break;
    case DeviceKind::Silent:
    case DeviceKind::Loopback:
      d = openLoopback(kind, rate);
      break;
  }
  if (!d) return nullptr;
  alcMakeContextCurrent(d->context);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alGetError();
  // The worker is started last, once the context is current and every field is set.
  d->startWorker();
  return d;
}

}  // namespace

// stopping_ is set under the worker's mutex and then notified, so the worker exits at once instead
// of waiting out its period. The join comes before the context is destroyed, so no service or
// render can touch a destroyed device.
Device::~Device() {
  {
    std::lock_guard<std::mutex> lock(workerMutex_);
    stopping_ = true;
  }
  workerWake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
  if (context) alcDestroyContext(context);
  if (device) alcCloseDevice(device);
}

void Device::addStream(Serviced* stream) {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  streams_.push_back(stream);
}

void Device::removeStream(Serviced* stream) {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

// streamsMutex_ is held while each stream is serviced, so removeStream waits for a service in
// progress to finish.
void Device::serviceStreams() {
  std::lock_guard<std::mutex> lock(streamsMutex_);
  for (Serviced* s : streams_) s->service();
}

void Device::startWorker() { worker_ = std::thread([this] { workerLoop(); }); }

// Mixes in slices of up to 512 frames: 1300 frames go as 512, 512 and 276, with the streams
// serviced before each slice. out moves on 2 floats per frame.
void Device::render(float* out, int frames) {
  while (frames > 0) {
    const int n = std::min(frames, kSliceFrames);
    serviceStreams();
    if (out) {
      alcRenderSamplesSOFT(device, out, n);
      out += 2 * n;
    } else {
      scratch_.resize(2 * kSliceFrames);
      alcRenderSamplesSOFT(device, scratch_.data(), n);
    }
    frames -= n;
  }
}

// workerMutex_ is held only while waiting, which lets the destructor set stopping_ during a
// render. For a Silent device, elapsed time times rate goes into carry, capped at one second;
// whole frames are rendered and the fraction is kept. At 44100 Hz, 10.5 ms gives 463.05, so 463
// frames are rendered and 0.05 is carried. Other kinds only service their streams, and loopback
// mixing waits for renderLoopback.
void Device::workerLoop() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  double carry = 0;
  std::unique_lock<std::mutex> lock(workerMutex_);
  while (!stopping_) {
    workerWake_.wait_for(lock, kWorkerPeriod);
    if (stopping_) break;
    lock.unlock();
    if (kind == DeviceKind::Silent) {
      const Clock::time_point now = Clock::now();
      carry += std::chrono::duration<double>(now - last).count() * rate;
      last = now;
      carry = std::min(carry, double(kMaxCatchUpSeconds) * rate);
      const int frames = static_cast<int>(carry);
      carry -= frames;
      render(nullptr, frames);
    } else {
      serviceStreams();
    }
    lock.lock();
  }
}

std::shared_ptr<Device> currentDevice() { return gDevice; }

// Computes 10^(h/2000): 0 gives 1 and -600 gives about 0.501. Positive values give gains above 1.
float gainOfHundredths(int hundredths) {
  if (hundredths <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

}  // namespace detail

using detail::gDevice;
using detail::gUsers;

// While the device is in use, kind and rate are ignored and the open device is shared. A rate of 0
// or less means kDefaultRate. A failed open leaves the count at 0 and returns None.
DeviceKind acquireDevice(DeviceKind kind, int rate) {
  if (gUsers > 0) {
    ++gUsers;
    return deviceKind();
  }
  gDevice = detail::open(kind, rate > 0 ? rate : kDefaultRate, false);
  if (gDevice) ++gUsers;
  return deviceKind();
}

// The kind comes from VEXLOR_AUDIO, at kDefaultRate.
DeviceKind acquireDevice() {
  if (gUsers > 0) {
    ++gUsers;
    return deviceKind();
  }
  bool insist = false;
  const DeviceKind kind = detail::kindFromSetting(insist);
  gDevice = detail::open(kind, kDefaultRate, insist);
  if (gDevice) ++gUsers;
  return deviceKind();
}

// Extra releases are ignored. The last one drops the global reference.
void releaseDevice() {
  if (gUsers == 0) return;
  if (--gUsers == 0) gDevice.reset();
}

DeviceKind deviceKind() { return gDevice ? gDevice->kind : DeviceKind::None; }
int deviceRate() { return gDevice ? gDevice->rate : 0; }

bool renderLoopback(float* out, int frames) {
  // Only a Loopback device renders on request. A count of 0 returns true without mixing anything.
  if (!gDevice || gDevice->kind != DeviceKind::Loopback || !out || frames < 0) return false;
  gDevice->render(out, frames);
  return true;
}

// ---- Listener ----------------------------------------------------------------------

void setListenerPosition(const Vector3& position) {
  // The listener setters only stage values; nothing reaches OpenAL until commitDeferred. Without a
  // device they do nothing.
  if (!gDevice) return;
  gDevice->pendingListener.position = position;
  gDevice->listenerDirty = true;
}

void setListenerVelocity(const Vector3& velocity) {
  if (!gDevice) return;
  gDevice->pendingListener.velocity = velocity;
  gDevice->listenerDirty = true;
}

void setListenerOrientation(const Vector3& front, const Vector3& top) {
  if (!gDevice) return;
  gDevice->pendingListener.front = front;
  gDevice->pendingListener.top = top;
  gDevice->listenerDirty = true;
}

void setRolloffFactor(float factor) {
  // Written as a negated comparison so that NaN is refused as well as negative values.
  if (!gDevice || !(factor >= 0)) return;
  gDevice->pendingListener.rolloff = factor;
  gDevice->listenerDirty = true;
}

void setDopplerFactor(float factor) {
  if (!gDevice || !(factor >= 0)) return;
  gDevice->pendingListener.doppler = factor;
  gDevice->listenerDirty = true;
}

void setDistanceFactor(float metres) {
  // Must be above 0 because commitDeferred divides by it; NaN is refused as well.
  if (!gDevice || !(metres > 0)) return;
  gDevice->pendingListener.distanceFactor = metres;
  gDevice->listenerDirty = true;
}

// The listener is copied and sent only when it has changed, and listenerDirty starts true so the
// first commit sends the defaults. Each spatial source is committed on every call against the
// committed listener, and leftover errors are cleared at the end.
void commitDeferred() {
  if (!gDevice) return;
  detail::Device& d = *gDevice;
  // Everything lands in the same mix.
  alDeferUpdatesSOFT();
  if (d.listenerDirty) {
    d.listener = d.pendingListener;
    const detail::ListenerSettings& l = d.listener;
    float v[3];
    detail::toOpenAL(l.position, v);
    alListenerfv(AL_POSITION, v);
    detail::toOpenAL(l.velocity, v);
    alListenerfv(AL_VELOCITY, v);
    float orientation[6];
    detail::toOpenAL(l.front, orientation);
    detail::toOpenAL(l.top, orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);
    alDopplerFactor(l.doppler);
    // Sound travels 343.3 metres a second; in units that is 343.3 / metres-per-unit.
    alSpeedOfSound(343.3f / l.distanceFactor);
    d.listenerDirty = false;
  }
  for (detail::SpatialSource* s : d.spatial) s->commit(d.listener);
  alProcessUpdatesSOFT();
  alGetError();
}

}  // namespace vexlor::platform::audio
