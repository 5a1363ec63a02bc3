// The sound module's one state record and what its command files share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "platform/audio/sound_buffer.h"
#include "platform/audio/wave_file.h"

namespace vexlor::sound {

namespace pa = platform::audio;

inline constexpr std::uint32_t kNoLoopPoint = 0xFFFFFFFFu;

// A sound's PCM as it plays, shared by the sound and its clones: the format header and
// the bytes GetSoundData hands out.
struct SoundData {
  WaveFormat format{};
  std::vector<std::uint8_t> pcm;
};

struct SoundEntry {
  std::unique_ptr<pa::SoundBuffer> buffer;
  std::shared_ptr<const SoundData> data;
  bool is3D = false;
  bool playing = false;
  bool looping = false;
  bool paused = false;
  bool recorded = false;  // made by StopRecordingSound
  int volume = 100;       // percent
  std::uint32_t loopStart = kNoLoopPoint;
  std::uint32_t loopEnd = kNoLoopPoint;
  // Positions in device units (engine units / 100): where the program put the sound, and
  // where the layer was last told it is.
  float position[3] = {};
  float committedPosition[3] = {};
};

struct SoundState {
  CoreData* core = nullptr;
  bool ready = false;  // a device is open
  std::map<int, std::unique_ptr<SoundEntry>> sounds;
  float listenerPosition[3] = {};  // device units
  float listenerAngle[3] = {};     // degrees, as given
  int commitCounter = 0;
  int recordingNumber = 0;
  std::vector<std::string> recordingFiles;  // removed at tear-down
};

SoundState& soundState();

// 1 to 22000000.
inline bool validNumber(int n) { return static_cast<unsigned>(n) - 1u <= 21999999u; }

SoundEntry* findSound(int n);
// The usual checks for a command on an existing sound: the device (no error), the number
// (3001), the sound (3004). Null when one fails, after raising its code.
SoundEntry* usableSound(int n);
void removeSound(int n);

// Builds the sound's buffer and data from a wave read by the wave reader: compressed
// data decoded first. False when no buffer can be made of it (3D sounds must be mono).
bool makeBuffer(SoundEntry& entry, pa::Wave& wave);

// Loads a wave file into sound n, which must be free. quiet: no 3002 on failure.
bool loadSoundFile(const char* file, int n, bool is3D, bool quiet);

// The folder recordings go to ("vxldata" in the user's temporary folder, private to the
// user); empty when it cannot be made.
std::string tempMediaFolder();
std::string recordingFile(int n);

}  // namespace vexlor::sound
