// Test media made on the spot: hand-made wave files, sound files encoded by libsndfile, a
// tiny tracker module, a tiny MIDI file and a BIN/CUE disc image. Shared by the layer's
// tests and the engine module's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::testing::media {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Puts an environment variable back as it found it (set or unset) when it goes: tests
// that choose their own audio device leave the silent one for the tests after them.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name);
  ~SavedEnv();
  SavedEnv(const SavedEnv&) = delete;
  SavedEnv& operator=(const SavedEnv&) = delete;

 private:
  std::string name_, value_;
  bool wasSet_ = false;
};

bool writeBytes(const std::string& path, const Bytes& bytes);
bool readBytes(const std::string& path, Bytes& bytes);

void put16(Bytes& b, std::uint16_t v);
void put32(Bytes& b, std::uint32_t v);

// A RIFF file built chunk by chunk. A chunk's declared size may differ from what follows
// it (to make lying files); odd chunks get their pad byte.
class Riff {
 public:
  explicit Riff(const char* form = "WAVE") : form_(form) {}
  Riff& chunk(const char* id, const Bytes& body);
  Riff& chunkDeclaring(const char* id, std::uint32_t declared, const Bytes& body);
  Bytes bytes() const;  // RIFF size as written
  Bytes bytesDeclaring(std::uint32_t riffSize) const;

 private:
  std::string form_;
  Bytes body_;
};

// The 16 bytes of a format (no extra size).
Bytes fmt16(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
// A PCM wave: fmt then data.
Bytes pcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data);
Bytes samples16(const std::vector<std::int16_t>& samples);

// Encodings libsndfile writes for us.
enum class Encoding { WavUlaw, WavAlaw, WavImaAdpcm, WavMsAdpcm, WavMp3, Flac, OggVorbis, OggOpus, Mp3 };
const char* encodingName(Encoding e);
// Encodes interleaved 16-bit samples; false when libsndfile refuses.
bool writeSoundFile(const std::string& path, Encoding encoding, int channels, int rate,
                    const std::vector<std::int16_t>& samples);

// A four-channel module that plays one looping square-wave note for `rows` rows at one
// tick (20 ms) a row, then ends.
Bytes modFile(int rows);
// A one-track MIDI file holding one note `milliseconds` long.
Bytes midiFile(int milliseconds);
// disc.bin and disc.cue in dir: track i has sectors[i] sectors whose samples all equal
// values[i]. Returns the cue sheet's path.
std::string writeBinCue(const TempDir& dir, const std::vector<int>& sectors,
                        const std::vector<std::int16_t>& values);

}  // namespace vexlor::testing::media
