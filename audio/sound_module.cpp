#include "audio/sound_module.h"

#include <cstdio>

#include "audio/sound_state.h"
#include "platform/audio/audio.h"
#include "platform/audio/recorder.h"

namespace vexlor {

namespace sound {

SoundState& soundState() {
  static SoundState s;
  return s;
}

SoundEntry* findSound(int n) {
  SoundState& s = soundState();
  const auto it = s.sounds.find(n);
  return it == s.sounds.end() ? nullptr : it->second.get();
}

SoundEntry* usableSound(int n) {
  if (!soundState().ready) return nullptr;
  if (!validNumber(n)) {
    RaiseRuntimeError(3001);
    return nullptr;
  }
  SoundEntry* e = findSound(n);
  if (!e) RaiseRuntimeError(3004);
  return e;
}

void removeSound(int n) { soundState().sounds.erase(n); }

namespace {

void destruct() {
  SoundState& s = soundState();
  pa::closeRecording();
  s.sounds.clear();
  // Recordings are the user's voice: they do not outlive the program's use of them.
  for (const std::string& file : s.recordingFiles) std::remove(file.c_str());
  s.recordingFiles.clear();
  if (s.ready) pa::releaseDevice();
  s.ready = false;
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  SoundState& s = soundState();
  if (s.ready) destruct();
  s.ready = pa::acquireDevice() != pa::DeviceKind::None;
  for (int i = 0; i < 3; ++i) s.listenerPosition[i] = s.listenerAngle[i] = 0;
  s.commitCounter = 0;
  s.recordingNumber = 0;
  if (!s.ready) return;
  // The listener's starting place, sent with the first commit.
  pa::setDistanceFactor(1.0f);
  pa::setListenerPosition(pa::Vector3{0, 0, 0});
  pa::setListenerOrientation(pa::Vector3{0, 0, 1}, pa::Vector3{0, 1, 0});
  pa::setRolloffFactor(1.0f);
  pa::setListenerVelocity(pa::Vector3{0, 0, 0});
  pa::setDopplerFactor(1.0f);
}

void setErrorHandler(int*) {}  // errors go through the core's RaiseRuntimeError

void passCoreData(CoreData* data) { soundState().core = data; }

void refreshD3D(int) {}

void update() {
  SoundState& s = soundState();
  if (!s.ready) return;
  for (auto& [number, e] : s.sounds) {
    if (!e->buffer) continue;
    if (e->playing && e->looping) {
      // Checked once a frame, so a loop may run past its end by a frame's worth.
      const std::uint32_t cursor = e->buffer->playPosition();
      if (e->loopStart != kNoLoopPoint && cursor < e->loopStart) e->buffer->setPlayPosition(e->loopStart);
      if (cursor > e->loopEnd) e->buffer->setPlayPosition(e->loopStart);
    }
    if (e->playing && !e->looping && !e->buffer->isPlaying()) e->playing = false;
  }
  // 3D changes take effect every second frame.
  if (++s.commitCounter > 1) {
    pa::commitDeferred();
    s.commitCounter = 0;
  }
}

}  // namespace

}  // namespace sound

void fillSoundLink(SoundLink& link) {
  link.life.Constructor = sound::construct;
  link.life.Destructor = sound::destruct;
  link.life.SetErrorHandler = sound::setErrorHandler;
  link.life.PassCoreData = sound::passCoreData;
  link.life.RefreshD3D = sound::refreshD3D;
  link.Update = sound::update;
  link.GetSoundData = GetSoundData;
  link.MakeSoundFromData = MakeSoundFromData;
}

}  // namespace vexlor
