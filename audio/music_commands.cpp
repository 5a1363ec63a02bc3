// The music commands.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/music_state.h"
#include "platform/audio/cd_audio.h"
#include "platform/sys/paths.h"
#include "vexlor/music.h"

namespace vexlor {

using namespace music;
namespace pa = platform::audio;

void LoadMusic(const char* file, int n) {
  MusicState& s = musicState();
  // Room for the media folder's path in front of the name, however long the name is.
  const std::size_t length = file ? std::strlen(file) : 0;
  std::vector<char> name(std::max<std::size_t>(length + 1, 1024), 0);
  if (length) std::memcpy(name.data(), file, length);
  CoreData* core = s.core;
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  [&] {
    if (!validNumber(n)) return RaiseRuntimeError(3501);
    if (findMusic(n)) return RaiseRuntimeError(3503);
    std::unique_ptr<pa::MusicStream> stream;
    if (name[0]) stream = pa::MusicStream::openFile(platform::sys::translatePath(name.data()));
    if (!stream) return RaiseRuntimeError(3502);
    auto e = std::make_unique<MusicEntry>();
    e->kind = kMediaMusic;
    e->stream = std::move(stream);
    e->volume = 100;
    e->speed = 100;
    s.music[n] = std::move(e);
  }();
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
}

void LoadCDMusic(int track, int n) {
  if (!validNumber(n)) return RaiseRuntimeError(3501);
  if (findMusic(n)) return RaiseRuntimeError(3503);
  if (!validNumber(track)) return RaiseRuntimeError(3508);
  auto e = std::make_unique<MusicEntry>();
  e->kind = kCdMusic;
  e->track = track;
  musicState().music[n] = std::move(e);
  // No disc is no error: the music plays silently.
  cdCommand("open cdaudio");
  cdCommand("set cdaudio time format tmsf");
}

void DeleteMusic(int n) {
  if (usableMusic(n)) musicState().music.erase(n);
}

namespace {

void play(int n, bool looping) {
  MusicEntry* e = usableMusic(n);
  if (!e) return;
  if (e->kind == kCdMusic)
    playCdTrack(e->track);
  else
    e->stream->run();  // music at its end stays there until stopped
  e->playing = true;
  e->looping = looping;
}

}  // namespace

void PlayMusic(int n) { play(n, false); }
void LoopMusic(int n) { play(n, true); }

void StopMusic(int n) {
  MusicEntry* e = usableMusic(n);
  if (!e) return;
  e->playing = false;
  e->looping = false;
  if (e->kind == kCdMusic) {
    cdCommand("stop cdaudio");
    return;
  }
  e->stream->stop();
  e->stream->rewind();
}

void PauseMusic(int n) {
  MusicEntry* e = usableMusic(n);
  if (!e) return;
  e->playing = false;
  e->paused = true;
  if (e->kind == kCdMusic)
    cdCommand("pause cdaudio");
  else
    e->stream->pause();
}

void ResumeMusic(int n) {
  MusicEntry* e = usableMusic(n);
  if (!e) return;
  e->playing = true;
  e->paused = false;
  if (e->kind == kCdMusic)
    cdCommand("resume cdaudio");
  else
    e->stream->run();
}

void SetMusicVolume(int n, int volume) {
  MusicEntry* e = usableMusic(n);
  if (!e) return;
  e->volume = volume;
  if (e->kind == kCdMusic) {
    // The CD's own stream, never the machine's mixer.
    pa::setCdVolume(volume);
    return;
  }
  // A quarter of a decibel a percent below 100; above 100 is refused (the level stays).
  if (volume > 100) return;
  e->stream->setVolume(volume <= 0 ? -10000 : (volume - 100) * 25);
}

void SetMusicSpeed(int n, int speed) {
  MusicEntry* e = usableMusic(n);
  if (!e) return;
  if (speed < 0) return RaiseRuntimeError(3506);
  if (e->kind == kCdMusic) return ShowErrorMessage("SetMusicSpeed - invalid pMediaPosition interface");
  // A rate of 0 would stop the music for good: the rate in use stays.
  if (speed == 0) return;
  e->speed = speed;
  // The music plays after every speed change, whatever it was doing; its flags stay.
  e->stream->pause();
  e->stream->setRate(speed / 100.0);
  e->stream->run();
}

int MusicExist(int n) {
  if (!validNumber(n)) {
    RaiseRuntimeError(3501);
    return 0;
  }
  return findMusic(n) ? 1 : 0;
}

int MusicPlaying(int n) {
  const MusicEntry* e = usableMusic(n);
  return e && e->playing ? 1 : 0;
}

int MusicLooping(int n) {
  const MusicEntry* e = usableMusic(n);
  return e && e->looping ? 1 : 0;
}

int MusicPaused(int n) {
  const MusicEntry* e = usableMusic(n);
  return e && e->paused ? 1 : 0;
}

int MusicVolume(int n) {
  const MusicEntry* e = usableMusic(n);
  return e ? e->volume : 0;
}

int MusicSpeed(int n) {
  const MusicEntry* e = usableMusic(n);
  return e ? e->speed : 0;
}

int GetNumberOfCDTracks() { return std::atoi(cdCommand("status cdaudio number of tracks").c_str()); }

}  // namespace vexlor
