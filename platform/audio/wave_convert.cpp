// Compressed wave data to 16-bit PCM: the wave is rebuilt as a file image in memory and
// handed to libsndfile, which knows the codecs.
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/audio/wave_file.h"

namespace vexlor::platform::audio {

namespace {

// A read cursor over a file image in memory, reached through libsndfile's user pointer; bytes must
// outlive the SNDFILE.
struct MemoryFile {
  const std::vector<std::uint8_t>* bytes;
  sf_count_t position = 0;
};

sf_count_t memLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes->size()); }

sf_count_t memSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const sf_count_t size = sf_count_t(m->bytes->size());
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target = m->position + offset;
  if (whence == SEEK_END) target = size + offset;
  // Targets outside [0, size] fail and leave position unchanged; position may equal size, meaning
  // the end.
  if (target < 0 || target > size) return -1;
  m->position = target;
  return target;
}

sf_count_t memRead(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const sf_count_t size = sf_count_t(m->bytes->size());
  // Clipped to what remains. Example: size 100, position 90 and count 20 read 10 bytes. The max
  // with 0 guards against a negative count.
  const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->position));
  if (n) std::memcpy(out, m->bytes->data() + m->position, std::size_t(n));
  m->position += n;
  return n;
}

// Writes always report 0 bytes, since the image is opened only for reading.
sf_count_t memWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t memTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

// Rebuilds in's format, extra bytes and data as a file image, has libsndfile decode it through the
// callbacks above, and fills out with 16-bit PCM. out is left untouched whenever this returns
// false.
bool convertToPcm(const Wave& in, Wave& out) {
  if (in.data.empty()) return false;
  const std::vector<std::uint8_t> image =
      waveFileImage(in.format, in.extra, in.data.data(), in.data.size());
  MemoryFile file{&image};
  SF_VIRTUAL_IO io{memLength, memSeek, memRead, memWrite, memTell};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sf) return false;
  // The channel count must fit WaveFormat's 16-bit field.
  if (info.channels <= 0 || info.channels > 0xFFFF || info.samplerate <= 0) {
    sf_close(sf);
    return false;
  }
  // Read until the decoder stops rather than trusting its frame count: the output grows
  // only with what really decodes.
  std::vector<std::uint8_t> pcm;
  std::vector<short> block(std::size_t(4096) * std::size_t(info.channels));
  for (;;) {
    const sf_count_t frames = sf_readf_short(sf, block.data(), 4096);
    if (frames <= 0) break;
    // Example: 4096 stereo frames give 4096 × 2 × 2 = 16384 bytes.
    const std::size_t bytes = std::size_t(frames) * std::size_t(info.channels) * 2;
    // Stops before the total would exceed a data chunk's 32-bit size and keeps what was already
    // decoded.
    if (pcm.size() + bytes > std::numeric_limits<std::uint32_t>::max()) break;
    const auto* p = reinterpret_cast<const std::uint8_t*>(block.data());
    pcm.insert(pcm.end(), p, p + bytes);
  }
  sf_close(sf);
  if (pcm.empty()) return false;

  WaveFormat& f = out.format;
  f.formatTag = kFormatPcm;
  f.channels = std::uint16_t(info.channels);
  f.samplesPerSecond = std::uint32_t(info.samplerate);
  f.bitsPerSample = 16;
  f.blockAlign = std::uint16_t(2 * info.channels);
  f.averageBytesPerSecond = f.samplesPerSecond * f.blockAlign;
  f.extraSize = 0;
  out.extra.clear();
  out.data = std::move(pcm);
  return true;
}

}  // namespace vexlor::platform::audio
