// What the layer's own files share about the open device. Not for engine modules.
#pragma once

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"

namespace vexlor::platform::audio::detail {

// A music stream as the feeder sees it.
class Serviced {
 public:
  virtual ~Serviced() = default;
  // Called on the feeder thread or the engine's thread; takes the stream's own mutex.
  virtual void service() = 0;
};

class SpatialSource;

struct ListenerSettings {
  Vector3 position, velocity;
  Vector3 front{0, 0, 1}, top{0, 1, 0};
  float rolloff = 1, doppler = 1, distanceFactor = 1;
};

class Device {
 public:
  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device();

  DeviceKind kind = DeviceKind::None;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int rate = 0;

  // Feeder thread: the stream list and its mutex.
  void addStream(Serviced* stream);
  void removeStream(Serviced* stream);
  void serviceStreams();
  void startWorker();
  // Renders frames in slices, servicing the streams before each one. out may be null
  // (the silent device throws the mix away).
  void render(float* out, int frames);

  // Engine's thread only.
  ListenerSettings listener, pendingListener;
  bool listenerDirty = true;
  std::vector<SpatialSource*> spatial;

 private:
  void workerLoop();

  std::mutex streamsMutex_;
  std::vector<Serviced*> streams_;
  std::thread worker_;
  std::mutex workerMutex_;
  std::condition_variable workerWake_;
  bool stopping_ = false;
  std::vector<float> scratch_;
};

// The open device, shared by whatever was made on it; null when none is open.
std::shared_ptr<Device> currentDevice();

// A 3D source whose pending settings commitDeferred sends.
class SpatialSource {
 public:
  virtual ~SpatialSource() = default;
  virtual void commit(const ListenerSettings& listener) = 0;
};

// Hundredths of a decibel as a linear gain; -10000 and below is silence.
float gainOfHundredths(int hundredths);

// The engine's left-handed coordinates in OpenAL's right-handed ones.
inline void toOpenAL(const Vector3& v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

}  // namespace vexlor::platform::audio::detail
