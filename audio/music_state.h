// The music module's one state record.
#pragma once

#include <map>
#include <string>
#include <memory>

#include "core/core_data.h"
#include "platform/audio/music_stream.h"

namespace vexlor::music {

enum Kind : int { kMediaMusic = 0, kCdMusic = 1 };

struct MusicEntry {
  int kind = kMediaMusic;
  std::unique_ptr<platform::audio::MusicStream> stream;  // media music only
  int track = 0;                                         // CD music only
  bool paused = false;
  bool playing = false;
  bool looping = false;
  int volume = 0;  // as last set
  int speed = 0;   // percent, as last set
};

struct MusicState {
  CoreData* core = nullptr;
  bool deviceHeld = false;
  std::map<int, std::unique_ptr<MusicEntry>> music;
};

MusicState& musicState();

// 1 to 22000000.
inline bool validNumber(int n) { return static_cast<unsigned>(n) - 1u <= 21999999u; }

MusicEntry* findMusic(int n);
// The number (3501), then the music (3504); null after raising the code when one fails.
MusicEntry* usableMusic(int n);

// Sends a command to the CD device; the reply (empty when it failed).
std::string cdCommand(const char* command);
// Plays exactly track t of the disc: up to the next track, or to the end from the last.
void playCdTrack(int track);

}  // namespace vexlor::music
