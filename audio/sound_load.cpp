// Loading wave files into sounds, clones, deletion, and the existence queries.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "audio/sound_state.h"
#include "platform/sys/paths.h"
#include "vexlor/sound.h"

namespace vexlor {

namespace sound {

namespace {

// Ogg files are never taken as sounds (music plays them); their loads fail.
bool namesOggFile(const char* name) {
  const std::size_t n = std::strlen(name);
  // Names under four characters cannot match, and the match ignores case, so "A.OGG" is refused
  // too.
  return n >= 4 && ::strcasecmp(name + n - 4, ".ogg") == 0;
}

// Returns true only when a new sound is stored under n. The device, the number and a duplicate are
// all checked before any file is read.
bool load(const char* name, int n, bool is3D, bool quiet) {
  SoundState& s = soundState();
  if (!s.ready) return false;
  if (!validNumber(n)) {
    RaiseRuntimeError(3001);
    return false;
  }
  if (findSound(n)) {
    RaiseRuntimeError(3003);
    return false;
  }
  auto e = std::make_unique<SoundEntry>();
  e->is3D = is3D;
  bool ok = false;
  if (*name && !namesOggFile(name)) {
    pa::Wave wave;
    if (pa::readWaveFile(platform::sys::translatePath(name), wave)) ok = makeBuffer(*e, wave);
  }
  if (!ok) {
    // quiet hides 3002 for a failed read, but an empty name raises it anyway.
    if (!quiet || !*name) RaiseRuntimeError(3002);
    return false;
  }
  // 100 is the level SetSoundVolume maps to 0 dB.
  e->volume = 100;
  s.sounds[n] = std::move(e);
  return true;
}

}  // namespace

// On success the samples move out of wave into entry.data and the buffer goes to entry. On failure
// entry gains neither.
bool makeBuffer(SoundEntry& entry, pa::Wave& wave) {
  if (wave.data.empty()) return false;
  // The converted wave replaces the input, so every check below sees the PCM format.
  if (pa::needsConversion(wave.format)) {
    pa::Wave pcm;
    if (!pa::convertToPcm(wave, pcm)) return false;
    wave = std::move(pcm);
  }
  const pa::WaveFormat& f = wave.format;
  // A header whose frame size disagrees with its channels and bits is not PCM we can trust.
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  // 3D buffers take mono only, so a stereo file fails here and load raises 3002.
  if (entry.is3D && f.channels != 1) return false;
  if (f.samplesPerSecond > std::uint32_t(pa::kMaxFrequency)) return false;
  const pa::PcmFormat pcm{f.channels, f.bitsPerSample, int(f.samplesPerSecond)};
  auto buffer = pa::SoundBuffer::create(entry.is3D ? pa::SoundBuffer::Kind::Spatial
                                                   : pa::SoundBuffer::Kind::Flat,
                                        pcm, wave.data.data(), wave.data.size());
  if (!buffer) return false;
  auto data = std::make_shared<SoundData>();
  // Stored with an extra size of 0: the PCM header GetSoundData hands out.
  data->format = WaveFormat{f.formatTag, f.channels,      f.samplesPerSecond, f.averageBytesPerSecond,
                            f.blockAlign, f.bitsPerSample, 0};
  data->pcm = std::move(wave.data);
  entry.buffer = std::move(buffer);
  entry.data = std::move(data);
  return true;
}

// The name is copied into a buffer of at least 1024 bytes, or its length plus one when longer, so
// ResolveMediaPath can write the full path in place. The relock runs whether or not the load
// succeeded.
bool loadSoundFile(const char* file, int n, bool is3D, bool quiet) {
  // Room for the media folder's path in front of the name, however long the name is.
  const std::size_t length = file ? std::strlen(file) : 0;
  std::vector<char> name(std::max<std::size_t>(length + 1, 1024), 0);
  if (length) std::memcpy(name.data(), file, length);
  CoreData* core = soundState().core;
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  const bool loaded = load(name.data(), n, is3D, quiet);
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
  return loaded;
}

}  // namespace sound

using namespace sound;

void LoadSound(const char* file, int n) { loadSoundFile(file, n, false, false); }
void Load3DSound(const char* file, int n) { loadSoundFile(file, n, true, false); }

// Checks run in order: both numbers (3001), then the source (3004), then that the new number is
// free (3003).
void CloneSound(int newN, int sourceN) {
  SoundState& s = soundState();
  if (!s.ready) return;
  if (!validNumber(newN) || !validNumber(sourceN)) return RaiseRuntimeError(3001);
  SoundEntry* source = findSound(sourceN);
  if (!source) return RaiseRuntimeError(3004);
  if (findSound(newN)) return RaiseRuntimeError(3003);
  auto e = std::make_unique<SoundEntry>();
  e->is3D = source->is3D;
  e->playing = source->playing;
  e->looping = source->looping;
  e->paused = source->paused;
  e->recorded = source->recorded;
  e->volume = source->volume;
  e->loopStart = source->loopStart;
  e->loopEnd = source->loopEnd;
  std::copy(source->position, source->position + 3, e->position);
  std::copy(source->committedPosition, source->committedPosition + 3, e->committedPosition);
  // The clone shares the source's audio, which lives as long as either of them.
  e->data = source->data;
  // The source's buffer is stopped before it is duplicated; neither entry's flags are changed by
  // this.
  source->buffer->stop();
  e->buffer = source->buffer->duplicate();
  // If duplication fails, 3021 is raised and no clone is stored, but the source stays stopped.
  if (!e->buffer) return RaiseRuntimeError(3021);
  s.sounds[newN] = std::move(e);
}

// usableSound raises 3001 or 3004, so deleting a missing sound is reported rather than ignored.
void DeleteSound(int n) {
  if (usableSound(n)) removeSound(n);
}

// Without a device this answers 0 and raises nothing, even for a bad number.
int SoundExist(int n) {
  if (!soundState().ready) return 0;
  if (!validNumber(n)) {
    RaiseRuntimeError(3001);
    return 0;
  }
  return findSound(n) ? 1 : 0;
}

// 1 for a 3D sound; 0 for a flat sound or a missing one.
int SoundType(int n) {
  const SoundEntry* e = usableSound(n);
  return e && e->is3D ? 1 : 0;
}

}  // namespace vexlor
