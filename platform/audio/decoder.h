// The decoders behind music streams. Each hands out interleaved 16-bit stereo frames at
// its own rate. A decoder is used only under its stream's mutex, so it needs no locking
// of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vexlor::platform::audio::detail {

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual int rate() const = 0;
  // Up to `frames` frames into out (2 x frames samples); 0 at the end of the piece.
  virtual int read(std::int16_t* out, int frames) = 0;
  // Back to the start; false when the decoder cannot go back.
  virtual bool rewind() = 0;
};

// Each returns null when the file is not of its kind. Modules and MIDI render at `rate`.
std::unique_ptr<Decoder> openSoundFileDecoder(const std::string& path);
std::unique_ptr<Decoder> openModuleDecoder(const std::string& path, int rate);
std::unique_ptr<Decoder> openMidiDecoder(const std::string& path, int rate);

// Reads up to `limit` bytes of a file; false when it cannot be opened or is larger.
bool readWholeFile(const std::string& path, std::size_t limit, std::string& out);

}  // namespace vexlor::platform::audio::detail
