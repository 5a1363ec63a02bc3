/*
 * Builds test media on the spot: a temporary folder and an environment guard that undo themselves
 * when destroyed, little-endian byte writers, a chunk-by-chunk RIFF builder, files encoded through
 * libsndfile, and hand-laid module, MIDI and BIN/CUE images. The byte writers feed Riff, which in
 * turn feeds pcmWave and the wave-wrapped MP3 branch of writeSoundFile. Builders that return Bytes
 * touch no files; callers hand them to writeBytes. writeBinCue alone writes into a TempDir, and it
 * returns an empty string when either of its two writes fails.
 */
#include "tests/platform/audio/media_support.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace vexlor::testing::media {

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexlor_audio_XXXXXX";
  // mkdtemp fills in the XXXXXX in place; when it fails, path_ stays empty, file() then yields
  // "/name" paths, and the destructor removes nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

SavedEnv::SavedEnv(const char* name) : name_(name) {
  // wasSet_ tells an unset variable apart from one set to an empty string, so the destructor
  // restores the right one of the two.
  if (const char* value = std::getenv(name)) {
    value_ = value;
    wasSet_ = true;
  }
}

SavedEnv::~SavedEnv() {
  if (wasSet_)
    ::setenv(name_.c_str(), value_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

bool writeBytes(const std::string& path, const Bytes& bytes) {
  // The fclose deleter closes the file on every return path; a failed open leaves the pointer
  // empty, which is checked next.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  // Succeeds only when every byte is written; an empty Bytes succeeds as long as the file opened.
  return f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

bool readBytes(const std::string& path, Bytes& bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  // Cleared only after the open succeeds, so a missing file leaves the caller's bytes untouched.
  bytes.clear();
  std::uint8_t chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  return true;
}

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void put16(Bytes& b, std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}

void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

namespace {
// Copies exactly four characters, so id must hold at least four.
void putId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(id[i]));
}
}  // namespace

Riff& Riff::chunk(const char* id, const Bytes& body) {
  return chunkDeclaring(id, std::uint32_t(body.size()), body);
}

Riff& Riff::chunkDeclaring(const char* id, std::uint32_t declared, const Bytes& body) {
  putId(body_, id);
  put32(body_, declared);
  body_.insert(body_.end(), body.begin(), body.end());
  // The pad byte is not counted in the declared size: a 3-byte body declares 3 but takes 4 bytes
  // after its header.
  if (body.size() & 1) body_.push_back(0);
  return *this;
}

// The size counts the 4-byte form id plus every chunk's header, body and pad, which is the whole
// file length minus 8.
Bytes Riff::bytes() const { return bytesDeclaring(std::uint32_t(4 + body_.size())); }

Bytes Riff::bytesDeclaring(std::uint32_t riffSize) const {
  Bytes out;
  putId(out, "RIFF");
  put32(out, riffSize);
  putId(out, form_.c_str());
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

Bytes fmt16(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes b;
  // For stereo 16-bit, align is 4 and the byte rate is 44100 * 4 = 176400.
  const std::uint16_t align = std::uint16_t(channels * bits / 8);
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * align);
  put16(b, align);
  put16(b, bits);
  return b;
}

Bytes pcmWave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data) {
  return Riff().chunk("fmt ", fmt16(1, channels, rate, bits)).chunk("data", data).bytes();
}

Bytes samples16(const std::vector<std::int16_t>& samples) {
  Bytes b;
  for (std::int16_t s : samples) put16(b, std::uint16_t(s));
  return b;
}

const char* encodingName(Encoding e) {
  switch (e) {
    case Encoding::WavUlaw: return "WavUlaw";
    case Encoding::WavAlaw: return "WavAlaw";
    case Encoding::WavImaAdpcm: return "WavImaAdpcm";
    case Encoding::WavMsAdpcm: return "WavMsAdpcm";
    case Encoding::WavMp3: return "WavMp3";
    case Encoding::Flac: return "Flac";
    case Encoding::OggVorbis: return "OggVorbis";
    case Encoding::OggOpus: return "OggOpus";
    case Encoding::Mp3: return "Mp3";
  }
  return "?";
}

bool writeSoundFile(const std::string& path, Encoding encoding, int channels, int rate,
                    const std::vector<std::int16_t>& samples) {
  if (encoding == Encoding::WavMp3) {
    // libsndfile reads MP3 in a wave file but does not write one: an MP3 stream wrapped
    // in a wave file by hand, with the MPEG layer 3 format header.
    Bytes mp3;
    const std::string stream = path + ".mp3";
    const bool encoded = writeSoundFile(stream, Encoding::Mp3, channels, rate, samples) && readBytes(stream, mp3);
    // The temporary stream is removed whether or not encoding and reading succeeded.
    std::remove(stream.c_str());
    if (!encoded) return false;
    Bytes fmt;
    put16(fmt, 0x55);
    put16(fmt, std::uint16_t(channels));
    put32(fmt, std::uint32_t(rate));
    put32(fmt, 16000);  // bytes a second at 128 kbit/s
    put16(fmt, 1);
    put16(fmt, 0);
    put16(fmt, 12);
    put16(fmt, 1);       // MPEG
    put32(fmt, 2);       // no padding
    // Computed in integers from the same 128 kbit/s rate: at 44100 Hz, 144 * 128000 / 44100 gives
    // 417.
    put16(fmt, std::uint16_t(144 * 128000 / rate));
    put16(fmt, 1);       // frames a block
    put16(fmt, 1393);    // codec delay
    return writeBytes(path, Riff().chunk("fmt ", fmt).chunk("data", mp3).bytes());
  }
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  switch (encoding) {
    case Encoding::WavUlaw: info.format = SF_FORMAT_WAV | SF_FORMAT_ULAW; break;
    case Encoding::WavAlaw: info.format = SF_FORMAT_WAV | SF_FORMAT_ALAW; break;
    case Encoding::WavImaAdpcm: info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM; break;
    case Encoding::WavMsAdpcm: info.format = SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM; break;
    case Encoding::WavMp3: return false;  // above
    case Encoding::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
    case Encoding::OggVorbis: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case Encoding::OggOpus: info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS; break;
    case Encoding::Mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
  }
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  // Samples are interleaved, so frames is the count divided by channels; a trailing partial frame
  // is dropped.
  const sf_count_t frames = sf_count_t(samples.size()) / channels;
  const bool ok = sf_writef_short(f, samples.data(), frames) == frames;
  // The file is always closed, and the result is false if the write came up short or the close
  // failed.
  return sf_close(f) == 0 && ok;
}

namespace {
// Writes big-endian in place, so b must already extend past at + 1.
void putBe16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v >> 8);
  b[at + 1] = std::uint8_t(v);
}
}  // namespace

Bytes modFile(int rows) {
  constexpr int kPatternBytes = 64 * 4 * 4;
  constexpr int kSampleBytes = 32;
  // A 1084-byte header, one pattern of 64 rows by 4 channels by 4 bytes (1024), then 32 bytes of
  // sample data.
  Bytes b(1084 + kPatternBytes + kSampleBytes, 0);
  std::memcpy(b.data(), "vexlor test", 11);
  // Sample 1: a 32-byte square wave looped whole, full volume.
  const std::size_t s1 = 20;
  std::memcpy(b.data() + s1, "square", 6);
  // Lengths are counted in 16-bit words, so 32 bytes becomes 16; a loop starting at 0 and 16 words
  // long covers the whole sample.
  putBe16(b, s1 + 22, kSampleBytes / 2);
  b[s1 + 25] = 64;
  putBe16(b, s1 + 26, 0);
  putBe16(b, s1 + 28, kSampleBytes / 2);
  // Sample headers are 30 bytes apart, starting at offset 20; i covers every sample after the
  // first.
  for (int i = 1; i < 31; ++i) putBe16(b, 20 + std::size_t(i) * 30 + 28, 1);  // no loop
  b[950] = 1;    // one order
  b[951] = 127;  // no restart
  b[952] = 0;    // pattern 0
  std::memcpy(b.data() + 1080, "M.K.", 4);
  // Cell address example: row 1, channel 2 is at 1084 + (4 + 2) * 4 = 1108.
  auto cell = [&](int row, int channel) { return b.data() + 1084 + (row * 4 + channel) * 4; };
  // Row 0: note (period 428) with sample 1 on channel 0; speed 1 on channel 1.
  std::uint8_t* c = cell(0, 0);
  c[0] = 0x01;
  c[1] = 0xAC;
  c[2] = 0x10;
  c = cell(0, 1);
  c[2] = 0x0F;
  c[3] = 0x01;
  // The last row breaks out of the pattern; with one order that ends the song.
  if (rows < 64) {
    c = cell(rows - 1, 2);
    c[2] = 0x0D;
  }
  for (int i = 0; i < kSampleBytes; ++i)
    b[1084 + kPatternBytes + std::size_t(i)] = std::uint8_t(i < kSampleBytes / 2 ? 100 : -100);
  return b;
}

namespace {
// The value is split into 7-bit groups, least significant first, then emitted most significant
// first with the high bit set on all but the last: 288 becomes 0x82, 0x20. Five groups cover 32
// bits.
void putVarLength(Bytes& b, std::uint32_t v) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = std::uint8_t(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n-- > 0) b.push_back(std::uint8_t(groups[n] | (n ? 0x80 : 0)));
}
void putBe32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}
}  // namespace

Bytes midiFile(int milliseconds) {
  // 480 ticks a quarter note at the default 120 beats a minute: 480 ticks = 500 ms.
  Bytes track;
  putVarLength(track, 0);
  track.insert(track.end(), {0xC0, 0x00});  // piano
  putVarLength(track, 0);
  track.insert(track.end(), {0x90, 60, 100});
  // Converts milliseconds to ticks: 300 ms gives 300 * 480 / 500 = 288 ticks.
  putVarLength(track, std::uint32_t(milliseconds) * 480 / 500);
  track.insert(track.end(), {0x80, 60, 64});
  putVarLength(track, 0);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  // The track length is big-endian and counts only the events that follow.
  putBe32(b, std::uint32_t(track.size()));
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

std::string writeBinCue(const TempDir& dir, const std::vector<int>& sectors,
                        const std::vector<std::int16_t>& values) {
  Bytes bin;
  std::string cue = "FILE \"disc.bin\" BINARY\n";
  int at = 0;
  for (std::size_t t = 0; t < sectors.size(); ++t) {
    char line[96];
    // Index times use 75 frames a second: sectors {20, 30, 10} start their tracks at 00:00:00,
    // 00:00:20 and 00:00:50.
    std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n", int(t + 1),
                  at / 75 / 60, at / 75 % 60, at % 75);
    cue += line;
    // 1176 values per sector is 2352 bytes, i.e. 588 stereo frames, with both channels carrying
    // the track's value.
    for (int i = 0; i < sectors[t] * 1176; ++i) put16(bin, std::uint16_t(values[t]));
    at += sectors[t];
  }
  // An empty path is returned if either file fails to write.
  if (!writeBytes(dir.file("disc.bin"), bin)) return {};
  if (!writeBytes(dir.file("disc.cue"), Bytes(cue.begin(), cue.end()))) return {};
  return dir.file("disc.cue");
}

}  // namespace vexlor::testing::media
