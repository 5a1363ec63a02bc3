// Wave files: our own RIFF reader and writer, and conversion of compressed wave data to
// PCM through libsndfile.
//
// Reading: the file must start with a "RIFF" chunk of form "WAVE". Inside it the first
// "fmt " chunk gives the format (chunks before it, "LIST" and the like, are skipped); it
// must hold at least 16 bytes. A PCM format (tag 1) has no extra bytes; any other tag
// reads its 16-bit extra size when the chunk has room for it, and then as many extra
// bytes as it says, never more than the chunk holds. Then the first "data" chunk inside
// the RIFF chunk holds the sound; its size is trusted only as far as the file goes.
// Chunks are word-aligned (an odd size is followed by a pad byte). Every input is
// untrusted: nothing here reads outside what was read from the file, and nothing is
// allocated beyond what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::platform::audio {

inline constexpr std::uint16_t kFormatPcm = 1;

// The format header as files store it (18 bytes with the extra size).
struct WaveFormat {
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSecond = 0;
  std::uint32_t averageBytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;
};

struct Wave {
  WaveFormat format;
  std::vector<std::uint8_t> extra;  // format.extraSize bytes after the header
  std::vector<std::uint8_t> data;
};

// False (out unspecified) when the bytes are not a wave by the rules above.
bool readWave(const std::uint8_t* bytes, std::size_t size, Wave& out);
// The same for a file; reads only the chunk headers, the format and the data.
bool readWaveFile(const std::string& path, Wave& out);

// True unless the wave is already 8- or 16-bit PCM, the only kinds sound buffers take.
bool needsConversion(const WaveFormat& format);
// Decodes any wave data libsndfile knows (ADPCM, mu-law, A-law, GSM, MP3, float, 24- and
// 32-bit PCM, ...) to 16-bit PCM with the same channels and rate. False when it cannot.
bool convertToPcm(const Wave& in, Wave& out);

// A whole wave file: "RIFF", "WAVE", a "fmt " chunk and a "data" chunk. A PCM format is
// written as its 16 bytes; any other as the 18-byte header followed by its extra bytes
// (the extra size written is extra.size(), so the chunk always says what follows).
std::vector<std::uint8_t> waveFileImage(const WaveFormat& format,
                                        const std::vector<std::uint8_t>& extra,
                                        const std::uint8_t* data, std::size_t size);
bool writeWaveFile(const std::string& path, const WaveFormat& format,
                   const std::uint8_t* data, std::size_t size);

}  // namespace vexlor::platform::audio
