// The exchange of sound data with the memory-block module.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "audio/sound_module.h"
#include "audio/sound_state.h"

namespace vexlor {

using namespace sound;

void GetSoundData(int n, int* bitsPerSecond, int* samplesPerSecond, int* seconds,
                  unsigned char** data, int* size, int mode, WaveFormat* format) {
  if (mode != 1) {
    if (data && *data) {
      std::free(*data);
      *data = nullptr;
    }
    return;
  }
  if (!soundState().ready || !data) return;
  const SoundEntry* e = findSound(n);
  if (!e || !e->data || e->data->pcm.size() > std::size_t(INT_MAX)) return;
  const SoundData& d = *e->data;
  auto* block = static_cast<unsigned char*>(std::malloc(d.pcm.empty() ? 1 : d.pcm.size()));
  if (!block) return;
  if (!d.pcm.empty()) std::memcpy(block, d.pcm.data(), d.pcm.size());
  *data = block;
  const long long bytes = static_cast<long long>(d.pcm.size());
  const long long perSecond = d.format.averageBytesPerSecond;
  if (size) *size = static_cast<int>(bytes);
  if (format) *format = d.format;
  if (bitsPerSecond) *bitsPerSecond = static_cast<int>(std::min<long long>(perSecond * 8, INT_MAX));
  // The format's own rate: dividing the byte rate by the sample size would double it for
  // stereo and divide by zero below eight bits.
  if (samplesPerSecond) *samplesPerSecond = static_cast<int>(std::min<long long>(d.format.samplesPerSecond, INT_MAX));
  if (seconds) *seconds = perSecond ? static_cast<int>(bytes / perSecond) : 0;
}

void MakeSoundFromData(int n, int, int, int, const unsigned char* data, int size, WaveFormat format) {
  SoundState& s = soundState();
  if (!s.ready) return;
  if (!validNumber(n)) return RaiseRuntimeError(3001);
  removeSound(n);
  if (size < 0 || (!data && size > 0)) return RaiseRuntimeError(3002);
  // The block goes through the same reader as a wave file would. Its format header is
  // written whole (a compressed format with its extra size, which the block cannot carry
  // bytes for, so 0), so the reader never takes the data chunk's header for it.
  const pa::WaveFormat f{format.formatTag, format.channels,      format.samplesPerSecond,
                         format.averageBytesPerSecond, format.blockAlign, format.bitsPerSample, 0};
  const std::vector<std::uint8_t> image = pa::waveFileImage(f, {}, data, std::size_t(size));
  pa::Wave wave;
  auto e = std::make_unique<SoundEntry>();
  if (!pa::readWave(image.data(), image.size(), wave) || !makeBuffer(*e, wave))
    return RaiseRuntimeError(3002);
  e->volume = 100;
  s.sounds[n] = std::move(e);
}

}  // namespace vexlor
