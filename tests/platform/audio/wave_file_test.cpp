// The RIFF reader against hand-made files, the writer, and conversion to PCM.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/wave_file.h"
#include "tests/platform/audio/media_support.h"

namespace vexlor::platform::audio {
namespace {

namespace media = testing::media;
using media::Bytes;
using media::Riff;

const Bytes kData = {1, 2, 3, 4, 5, 6, 7, 8};

// Filler bodies for LIST chunks; the odd lengths used below (11, 3) make the reader step over
// chunks whose size is odd.
Bytes list(std::size_t n) { return Bytes(n, 'x'); }

// Holds one hand-built file, whether readWave must accept it, and the data length expected when it
// does; dataSize is not looked at for refused files.
struct ReadCase {
  const char* name;
  Bytes file;
  bool reads;
  std::size_t dataSize;  // when it reads
};

std::vector<ReadCase> readCases() {
  // Every case shares this 16-byte PCM body (tag 1, mono, 22050 Hz, 16 bits), which is why all
  // accepting cases are checked against one format.
  const Bytes fmt = media::fmt16(1, 1, 22050, 16);
  // Fourteen bytes stop just before the bits-per-sample field of a PCM fmt body, so the chunk is
  // too short to read.
  Bytes shortFmt(fmt.begin(), fmt.begin() + 14);
  Bytes notWave = Riff("AVI ").chunk("fmt ", fmt).chunk("data", kData).bytes();
  // In the last case the declared RIFF size 4 + 12 covers only the form type and the LIST chunk
  // (an 8-byte header plus 4 bytes). The fmt chunk therefore lies past the declared end and is not
  // found.
  return {
      {"plain", Riff().chunk("fmt ", fmt).chunk("data", kData).bytes(), true, 8},
      {"list chunks around fmt",
       Riff().chunk("LIST", list(11)).chunk("fmt ", fmt).chunk("LIST", list(6)).chunk("data", kData).bytes(),
       true, 8},
      {"data before fmt", Riff().chunk("data", kData).chunk("fmt ", fmt).bytes(), true, 8},
      {"short fmt", Riff().chunk("fmt ", shortFmt).chunk("data", kData).bytes(), false, 0},
      {"no fmt", Riff().chunk("data", kData).bytes(), false, 0},
      {"no data", Riff().chunk("fmt ", fmt).bytes(), false, 0},
      {"not a wave", notWave, false, 0},
      {"truncated header", Bytes{'R', 'I', 'F', 'F', 0, 0}, false, 0},
      // A data chunk claiming 4 GiB holds only the bytes that are there.
      {"lying data size", Riff().chunk("fmt ", fmt).chunkDeclaring("data", 0xFFFFFFF0u, kData).bytes(),
       true, 8},
      // So does one claiming a little more than the file has.
      {"data cut short", Riff().chunk("fmt ", fmt).chunkDeclaring("data", 12, kData).bytes(), true, 8},
      {"fmt beyond the riff size",
       Riff().chunk("LIST", list(4)).chunk("fmt ", fmt).chunk("data", kData).bytesDeclaring(4 + 12), false, 0},
  };
}

TEST(WaveFile, ReadsByTheRiffRules) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    Wave w;
    ASSERT_EQ(readWave(c.file.data(), c.file.size(), w), c.reads);
    if (!c.reads) continue;
    EXPECT_EQ(w.format.formatTag, 1);
    EXPECT_EQ(w.format.channels, 1);
    EXPECT_EQ(w.format.samplesPerSecond, 22050u);
    EXPECT_EQ(w.format.bitsPerSample, 16);
    EXPECT_EQ(w.format.extraSize, 0);
    // The size is eight even for the lying and cut-short cases: the reader must clamp a data chunk
    // to the bytes actually in the buffer.
    ASSERT_EQ(w.data.size(), c.dataSize);
    EXPECT_TRUE(std::equal(w.data.begin(), w.data.end(), kData.begin()));
  }
}

// The file path must match the buffer path: a leading LIST chunk is skipped, the stereo format
// comes through, and a data size of 0x7FFFFFFF still yields only the eight bytes present.
TEST(WaveFile, ReadsTheSameFromAFile) {
  media::TempDir dir;
  const Bytes file = Riff()
                         .chunk("LIST", list(3))
                         .chunk("fmt ", media::fmt16(1, 2, 44100, 16))
                         .chunkDeclaring("data", 0x7FFFFFFF, kData)
                         .bytes();
  ASSERT_TRUE(media::writeBytes(dir.file("a.wav"), file));
  Wave w;
  ASSERT_TRUE(readWaveFile(dir.file("a.wav"), w));
  EXPECT_EQ(w.format.channels, 2);
  EXPECT_EQ(w.data, kData);
  EXPECT_FALSE(readWaveFile(dir.file("missing.wav"), w));
}

// A compressed format's extra size and bytes come only from inside its chunk.
TEST(WaveFile, CompressedFormatExtraStaysInsideItsChunk) {
  // 16-byte fmt chunk with a mu-law tag: no extra size, and the "data" header after it is
  // not taken for one.
  Wave w;
  // A 16-byte body with tag 7 has no room for an extra-size field, so the two bytes after it,
  // which start the "data" header, must not be read as one.
  Bytes file = Riff().chunk("fmt ", media::fmt16(7, 1, 8000, 8)).chunk("data", kData).bytes();
  ASSERT_TRUE(readWave(file.data(), file.size(), w));
  EXPECT_EQ(w.format.formatTag, 7);
  EXPECT_EQ(w.format.extraSize, 0);
  EXPECT_TRUE(w.extra.empty());
  EXPECT_EQ(w.data, kData);

  // An extra size larger than the chunk is cut to what the chunk holds.
  Bytes fmt = media::fmt16(2, 1, 8000, 4);
  // The body grows to 22 bytes, an extra size claiming 500 followed by four extra bytes, so only 4
  // of the 500 can be kept.
  media::put16(fmt, 500);
  fmt.insert(fmt.end(), {9, 8, 7, 6});
  file = Riff().chunk("fmt ", fmt).chunk("data", kData).bytes();
  ASSERT_TRUE(readWave(file.data(), file.size(), w));
  EXPECT_EQ(w.format.extraSize, 4);
  EXPECT_EQ(w.extra, (Bytes{9, 8, 7, 6}));
}

// Reading the non-PCM format back unchanged, including averageBytesPerSecond, blockAlign and the
// extra bytes, shows waveFileImage carries every field as given.
TEST(WaveFile, WriterWritesTheWholeFormatAndReadsBack) {
  WaveFormat f;
  f.formatTag = 0x11;
  f.channels = 1;
  f.samplesPerSecond = 8000;
  f.averageBytesPerSecond = 4055;
  f.blockAlign = 256;
  f.bitsPerSample = 4;
  f.extraSize = 2;
  const Bytes extra = {0xF9, 0x01};
  const Bytes image = waveFileImage(f, extra, kData.data(), kData.size());
  Wave w;
  ASSERT_TRUE(readWave(image.data(), image.size(), w));
  EXPECT_EQ(w.format.formatTag, 0x11);
  EXPECT_EQ(w.format.averageBytesPerSecond, 4055u);
  EXPECT_EQ(w.format.blockAlign, 256);
  EXPECT_EQ(w.format.extraSize, 2);
  EXPECT_EQ(w.extra, extra);
  EXPECT_EQ(w.data, kData);

  // PCM keeps the 16-byte chunk and the 44-byte header.
  f = WaveFormat{1, 2, 22050, 88200, 4, 16, 0};
  const Bytes pcm = waveFileImage(f, {}, kData.data(), kData.size());
  // 44 bytes is the 12-byte RIFF header, the 8-byte fmt header with its 16-byte body, and the
  // 8-byte data header.
  EXPECT_EQ(pcm.size(), 44u + kData.size());
  ASSERT_TRUE(readWave(pcm.data(), pcm.size(), w));
  EXPECT_EQ(w.format.blockAlign, 4);
  EXPECT_EQ(w.data, kData);
}

// Rounds amplitude times the sine to the nearest integer; at amplitude 12000 every value fits in
// int16, and at 22050 Hz a 441 Hz tone repeats every 50 samples.
std::vector<std::int16_t> sine(int frames, int rate, double hz, double amplitude) {
  std::vector<std::int16_t> s(std::size_t(frames), 0);
  for (int i = 0; i < frames; ++i)
    s[std::size_t(i)] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return s;
}

// Compressed wave data decodes to 16-bit PCM close to what was encoded.
TEST(WaveFile, ConvertsCompressedDataToPcm) {
  const int rate = 22050, frames = 4410;
  const std::vector<std::int16_t> source = sine(frames, rate, 441, 12000);
  struct Case {
    media::Encoding encoding;
    std::uint16_t tag;
    double tolerance;  // root-mean-square error allowed, in sample units
  };
  // The ADPCM encodings are allowed twice the RMS error of mu-law and A-law.
  const Case cases[] = {{media::Encoding::WavUlaw, 7, 200},
                        {media::Encoding::WavAlaw, 6, 200},
                        {media::Encoding::WavImaAdpcm, 0x11, 400},
                        {media::Encoding::WavMsAdpcm, 2, 400}};
  media::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(media::encodingName(c.encoding));
    const std::string path = dir.file("c.wav");
    ASSERT_TRUE(media::writeSoundFile(path, c.encoding, 1, rate, source));
    Wave in;
    ASSERT_TRUE(readWaveFile(path, in));
    EXPECT_EQ(in.format.formatTag, c.tag);
    EXPECT_TRUE(needsConversion(in.format));
    Wave out;
    ASSERT_TRUE(convertToPcm(in, out));
    EXPECT_FALSE(needsConversion(out.format));
    EXPECT_EQ(out.format.channels, 1);
    EXPECT_EQ(out.format.bitsPerSample, 16);
    EXPECT_EQ(out.format.samplesPerSecond, std::uint32_t(rate));
    EXPECT_EQ(out.format.blockAlign, 2);
    // Only a minimum length is required; the error loop compares just the first frames samples, so
    // extra decoded samples at the end are ignored.
    ASSERT_GE(out.data.size(), std::size_t(frames) * 2);
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
      const auto* p = out.data.data() + 2 * i;
      // Rebuilds each little-endian sample: the bytes combine as an int and the int16 cast
      // restores the sign. For example, bytes 0x18 and 0xFC give 0xFC18, which is -1000.
      const double d = std::int16_t(p[0] | p[1] << 8) - source[std::size_t(i)];
      sum += d * d;
    }
    EXPECT_LT(std::sqrt(sum / frames), c.tolerance);
  }
}

TEST(WaveFile, RefusesWhatNoCodecDecodes) {
  Wave in;
  in.format = WaveFormat{0x7777, 1, 8000, 8000, 1, 8, 0};
  in.data = kData;
  Wave out;
  EXPECT_FALSE(convertToPcm(in, out));
  in.data.clear();
  EXPECT_FALSE(convertToPcm(in, out));
}

}  // namespace
}  // namespace vexlor::platform::audio
