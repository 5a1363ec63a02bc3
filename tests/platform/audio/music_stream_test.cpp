// Music streams fed through the loopback device: what is heard, when the end comes, and
// what every decoder makes of a file generated on the spot.
#include "platform/audio/music_stream.h"

#include <gtest/gtest.h>

#include "tests/platform/audio/loopback_fixture.h"
#include "tests/platform/audio/media_support.h"

namespace vexlor::platform::audio {
namespace {

namespace media = testing::media;

class MusicStreamTest : public testing::LoopbackTest {
 protected:
  // Renders in small steps until the stream posts its completion; the frames it took, or
  // -1 when nothing came within `limit` frames.
  int framesUntilCompleted(MusicStream& s, int limit) {
    for (int total = 0; total < limit; total += kStep) {
      render(kStep);
      if (s.takeCompleted()) return total + kStep;
    }
    return -1;
  }

  // A stereo FLAC file, left i % 1000 and right -(i % 1000) at frame i.
  std::unique_ptr<MusicStream> flac(int frames) {
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i) {
      s.push_back(std::int16_t(i % 1000));
      s.push_back(std::int16_t(-(i % 1000)));
    }
    const std::string path = dir.file("piece.flac");
    EXPECT_TRUE(media::writeSoundFile(path, media::Encoding::Flac, 2, kRate, s));
    return MusicStream::openFile(path);
  }

  static constexpr int kStep = 256;
  // One detection step, plus the slice the service ran before it.
  static constexpr int kSlack = 2 * kStep + 512;
  media::TempDir dir;
};

TEST_F(MusicStreamTest, PlaysTheFileAsWrittenAndPostsOneCompletion) {
  const int frames = 22050;
  std::unique_ptr<MusicStream> s = flac(frames);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->state(), MusicStream::State::Stopped);
  render(1000);  // nothing plays until it runs
  s->run();
  const std::vector<float> mix = render(5000);
  for (int i = 0; i < 5000; i += 7) {
    ASSERT_FLOAT_EQ(mix[2 * i] * 32768.0f, float(i % 1000)) << i;
    ASSERT_FLOAT_EQ(mix[2 * i + 1] * 32768.0f, -float(i % 1000)) << i;
  }
  const int total = 5000 + framesUntilCompleted(*s, 2 * frames);
  EXPECT_NEAR(total, frames, kSlack);
  EXPECT_TRUE(s->ended());
  EXPECT_FALSE(s->takeCompleted());
  EXPECT_EQ(s->state(), MusicStream::State::Running);  // at the end, silent
  EXPECT_EQ(level(render(2000), 0), 0.0);

  // Running again at the end posts a new completion at once; a rewind plays it anew.
  s->stop();
  s->run();
  render(kStep);
  EXPECT_TRUE(s->takeCompleted());
  s->rewind();
  EXPECT_FALSE(s->ended());
  const std::vector<float> again = render(600);
  EXPECT_FLOAT_EQ(again[2 * 500] * 32768.0f, 500.0f);
  EXPECT_NEAR(600 + framesUntilCompleted(*s, 2 * frames), frames, kSlack);
}

TEST_F(MusicStreamTest, DoubleRateEndsInHalfTheTime) {
  const int frames = 22050;
  std::unique_ptr<MusicStream> s = flac(frames);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->setRate(2.0));
  EXPECT_FALSE(s->setRate(0.0));
  s->run();
  const std::vector<float> mix = render(200);
  EXPECT_FLOAT_EQ(mix[2 * 150] * 32768.0f, 300.0f);  // pitch moves with the rate
  EXPECT_NEAR(200 + framesUntilCompleted(*s, frames), frames / 2, kSlack);
}

TEST_F(MusicStreamTest, PauseAndStopHoldThePlace) {
  std::unique_ptr<MusicStream> s = flac(20000);
  ASSERT_TRUE(s);
  s->run();
  render(300);
  s->pause();
  EXPECT_EQ(s->state(), MusicStream::State::Paused);
  EXPECT_EQ(level(render(3000), 0), 0.0);
  s->run();
  std::vector<float> mix = render(10);
  EXPECT_FLOAT_EQ(mix[2 * 5] * 32768.0f, 305.0f);
  s->stop();
  EXPECT_EQ(level(render(3000), 0), 0.0);
  s->run();
  mix = render(10);
  EXPECT_FLOAT_EQ(mix[2 * 5] * 32768.0f, 315.0f);
}

TEST_F(MusicStreamTest, VolumeScalesTheStream) {
  std::unique_ptr<MusicStream> s = flac(20000);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->setVolume(-600));
  EXPECT_FALSE(s->setVolume(100));
  s->run();
  const std::vector<float> mix = render(600);
  EXPECT_NEAR(mix[2 * 500] * 32768.0, 500 * std::pow(10.0, -0.3), 1e-2);
  s->setGain(0);
  render(600);
  EXPECT_EQ(level(render(600), 0), 0.0);
}

// Every kind of file the streams take, generated here: each is heard and comes to an end
// near its length.
TEST_F(MusicStreamTest, EveryDecoderPlaysItsKindToTheEnd) {
  // A quarter second of 440 Hz at a rate; Opus takes only its own rates.
  auto tone = [](int rate) {
    std::vector<std::int16_t> t;
    for (int i = 0; i < rate / 4; ++i) t.push_back(std::int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate)));
    return t;
  };
  const int frames = kRate / 4;
  struct Case {
    const char* name;
    std::string file;
    int least, most;  // frames it may take at the device's rate
  };
  std::vector<Case> cases;
  for (media::Encoding e : {media::Encoding::Flac, media::Encoding::OggVorbis, media::Encoding::OggOpus,
                            media::Encoding::Mp3}) {
    const std::string path = dir.file(std::string(media::encodingName(e)) + ".bin");
    const int rate = e == media::Encoding::OggOpus ? 48000 : kRate;
    ASSERT_TRUE(media::writeSoundFile(path, e, 1, rate, tone(rate))) << media::encodingName(e);
    cases.push_back({media::encodingName(e), path, frames - 4096, frames + 4096});  // codecs pad their blocks
  }
  ASSERT_TRUE(media::writeBytes(dir.file("wave.bin"), media::pcmWave(1, kRate, 16, media::samples16(tone(kRate)))));
  cases.push_back({"wave", dir.file("wave.bin"), frames - kSlack, frames + kSlack});
  ASSERT_TRUE(media::writeBytes(dir.file("module.bin"), media::modFile(25)));
  // 25 rows at 50 a second; the module player adds a tenth of a second at the end.
  cases.push_back({"module", dir.file("module.bin"), kRate / 2, kRate / 2 + kRate / 10 + kSlack});
  ASSERT_TRUE(media::writeBytes(dir.file("midi.bin"), media::midiFile(300)));
  // The note, then its release (never more than two seconds).
  cases.push_back({"midi", dir.file("midi.bin"), 3 * kRate / 10, 3 * kRate / 10 + 2 * kRate + kSlack});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MusicStream> s = MusicStream::openFile(c.file);
    ASSERT_TRUE(s);
    s->run();
    const std::vector<float> start = render(2048);
    EXPECT_GT(level(start, 0), 0.005);
    EXPECT_GT(level(start, 1), 0.005);  // mono pieces play on both sides
    const int took = 2048 + framesUntilCompleted(*s, 2 * c.most);
    EXPECT_GE(took, c.least);
    EXPECT_LE(took, c.most);
  }
}

TEST_F(MusicStreamTest, RefusesWhatNoDecoderTakes) {
  ASSERT_TRUE(media::writeBytes(dir.file("text.txt"), media::Bytes(300, 'a')));
  EXPECT_FALSE(MusicStream::openFile(dir.file("text.txt")));
  EXPECT_FALSE(MusicStream::openFile(dir.file("missing.ogg")));
}

}  // namespace
}  // namespace vexlor::platform::audio
