// Playing, looping, stopping and pausing sounds, their levels, and the flag queries.
#include "audio/sound_state.h"
#include "vexlor/sound.h"

namespace vexlor {

using namespace sound;

void PlaySound(int n, int position) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  if (position > 22000000) return RaiseRuntimeError(3000);
  e->paused = false;
  e->playing = true;
  e->looping = false;
  e->buffer->stop();
  e->buffer->setPlayPosition(0);
  // A position beyond the sound is refused by the buffer: it plays from the start.
  e->buffer->setPlayPosition(static_cast<std::uint32_t>(position));
  e->buffer->play(false);
}

void LoopSound(int n, int start, int end, int initialPosition) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  e->loopStart = static_cast<std::uint32_t>(start);
  e->loopEnd = static_cast<std::uint32_t>(end);
  e->paused = false;
  e->playing = true;
  e->looping = true;
  e->buffer->stop();
  e->buffer->setPlayPosition(0);
  if (initialPosition != -1) e->buffer->setPlayPosition(static_cast<std::uint32_t>(initialPosition));
  e->buffer->play(true);
}

void StopSound(int n) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  e->playing = false;
  e->looping = false;
  e->paused = false;
  e->buffer->stop();
  e->buffer->setPlayPosition(0);
}

void PauseSound(int n) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  e->paused = true;
  e->buffer->stop();
}

void ResumeSound(int n) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  e->paused = false;
  // A looping sound goes on looping.
  e->buffer->play(e->looping);
}

void SetSoundVolume(int n, int volume) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  if (volume < 0 || volume > 100) return RaiseRuntimeError(3005);
  e->volume = volume;
  // Straight down to -96 dB at 0, short of the layer's -100 dB silence.
  e->buffer->setVolume((100 - volume) * -96);
}

void SetSoundPan(int n, int pan) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  if (pan < -10000 || pan > 10000) return RaiseRuntimeError(3007);
  e->buffer->setPan(pan);  // 3D sounds have no pan and keep none
}

void SetSoundSpeed(int n, int frequency) {
  SoundEntry* e = usableSound(n);
  if (!e) return;
  if (frequency < 100 || frequency > 100000) return RaiseRuntimeError(3006);
  e->buffer->setFrequency(frequency);
}

int SoundPlaying(int n) {
  const SoundEntry* e = usableSound(n);
  return e && e->playing ? 1 : 0;
}

int SoundLooping(int n) {
  const SoundEntry* e = usableSound(n);
  return e && e->looping ? 1 : 0;
}

int SoundPaused(int n) {
  const SoundEntry* e = usableSound(n);
  return e && e->paused ? 1 : 0;
}

int SoundPan(int n) {
  const SoundEntry* e = usableSound(n);
  return e ? e->buffer->pan() : 0;
}

int SoundSpeed(int n) {
  const SoundEntry* e = usableSound(n);
  return e ? e->buffer->frequency() : 0;
}

int SoundVolume(int n) {
  const SoundEntry* e = usableSound(n);
  return e ? e->volume : 0;
}

}  // namespace vexlor
