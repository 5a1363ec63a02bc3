// Arbitrary bytes as a wave file: the RIFF reader, then a write and re-read of what it read
// (which must come back unchanged), then decoding of compressed data to PCM.
#include <cstddef>
#include <cstdint>

#include "platform/audio/wave_file.h"

namespace {

using namespace vexlor::platform::audio;

bool sameFormat(const WaveFormat& a, const WaveFormat& b) {
  return a.formatTag == b.formatTag && a.channels == b.channels &&
         a.samplesPerSecond == b.samplesPerSecond &&
         a.averageBytesPerSecond == b.averageBytesPerSecond && a.blockAlign == b.blockAlign &&
         a.bitsPerSample == b.bitsPerSample && a.extraSize == b.extraSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Wave wave;
  if (!readWave(data, size, wave)) return 0;
  // Nothing read beyond what was given, and the extra bytes are what the size says.
  if (wave.data.size() > size || wave.extra.size() != wave.format.extraSize) __builtin_trap();

  const std::vector<uint8_t> image =
      waveFileImage(wave.format, wave.extra, wave.data.data(), wave.data.size());
  Wave again;
  if (!readWave(image.data(), image.size(), again)) __builtin_trap();
  if (!sameFormat(again.format, wave.format) || again.extra != wave.extra || again.data != wave.data)
    __builtin_trap();

  // Small inputs only: decoding is bounded by the data, but large claims make slow runs.
  if (needsConversion(wave.format) && wave.data.size() <= 65536) {
    Wave pcm;
    if (convertToPcm(wave, pcm)) {
      if (pcm.format.bitsPerSample != 16 || pcm.format.blockAlign != 2 * pcm.format.channels ||
          pcm.data.size() % pcm.format.blockAlign != 0)
        __builtin_trap();
    }
  }
  return 0;
}
