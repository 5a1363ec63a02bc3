/*
 * Holds the music module's one shared state record, the lookups every music command goes through,
 * the CD command plumbing, and the lifecycle and update hooks. musicState hands all callers the
 * same record. findMusic and usableMusic look entries up in its map. cdCommand and playCdTrack
 * drive the CD device. construct, destruct and update keep the device hold and the playing flags
 * in step with the streams and the drive. fillMusicLink is what puts these hooks into the core's
 * UpdateLink.
 */
#include "audio/music_module.h"

#include <cstdio>

#include "audio/music_state.h"
#include "platform/audio/audio.h"
#include "platform/audio/cd_audio.h"

namespace vexlor {

namespace music {

// A function-local static, built on the first call, so every command and hook works on the same
// record.
MusicState& musicState() {
  static MusicState s;
  return s;
}

MusicEntry* findMusic(int n) {
  MusicState& s = musicState();
  const auto it = s.music.find(n);
  // The map owns each entry through a unique_ptr, so the pointer stays valid until that number is
  // erased or the map is cleared; no error is raised here.
  return it == s.music.end() ? nullptr : it->second.get();
}

MusicEntry* usableMusic(int n) {
  if (!validNumber(n)) {
    RaiseRuntimeError(3501);
    return nullptr;
  }
  MusicEntry* e = findMusic(n);
  // A valid number that is not in the map raises 3504; either way the caller gets null and must
  // return.
  if (!e) RaiseRuntimeError(3504);
  return e;
}

std::string cdCommand(const char* command) {
  char reply[256] = {};
  if (platform::audio::sendCdCommand(command, reply, sizeof reply) != 0) return {};
  return reply;
}

void playCdTrack(int track) {
  // An empty or failed reply makes atoi give 0, so track < tracks is false and the play runs from
  // the track to the end of the disc.
  const int tracks = std::atoi(cdCommand("status cdaudio number of tracks").c_str());
  char command[96];
  // On a 10-track disc, track 3 sends "from 3 to 4", so only track 3 plays; track 10 sends "from
  // 10" and plays to the disc's end.
  if (track < tracks)
    std::snprintf(command, sizeof command, "play cdaudio from %d to %d", track, track + 1);
  else
    std::snprintf(command, sizeof command, "play cdaudio from %d", track);
  cdCommand(command);
}

namespace {

void destruct() {
  MusicState& s = musicState();
  cdCommand("stop cdaudio");
  cdCommand("close cdaudio");
  s.music.clear();
  // The device is released only if construct actually got one, so a failed acquire is never
  // balanced by a release.
  if (s.deviceHeld) platform::audio::releaseDevice();
  s.deviceHeld = false;
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  MusicState& s = musicState();
  // A second construct without a destruct first tears the earlier session down, so the device is
  // never acquired twice.
  if (s.deviceHeld) destruct();
  s.deviceHeld = platform::audio::acquireDevice() != platform::audio::DeviceKind::None;
}

void setErrorHandler(int*) {}  // errors go through the core's RaiseRuntimeError

void passCoreData(CoreData* data) { musicState().core = data; }

void refreshD3D(int) {}

void update() {
  for (auto& [number, e] : musicState().music) {
    // Paused music is neither restarted nor marked as ended.
    if (e->paused) continue;
    if (e->kind == kCdMusic) {
      // Any other mode, including an empty reply from a failed command, leaves the entry as it is.
      if (cdCommand("status cdaudio mode") != "stopped") continue;
      if (e->looping)
        playCdTrack(e->track);
      else
        e->playing = false;
      continue;
    }
    // Only a stream that reports completion is acted on; a stream still playing is skipped.
    if (!e->stream->takeCompleted()) continue;
    if (e->looping)
      e->stream->rewind();  // a running stream plays on from the start
    else
      e->playing = false;
  }
}

}  // namespace

}  // namespace music

void fillMusicLink(UpdateLink& link) {
  link.life.Constructor = music::construct;
  link.life.Destructor = music::destruct;
  link.life.SetErrorHandler = music::setErrorHandler;
  link.life.PassCoreData = music::passCoreData;
  link.life.RefreshD3D = music::refreshD3D;
  link.Update = music::update;
}

}  // namespace vexlor
