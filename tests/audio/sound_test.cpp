// The sound commands heard through the loopback device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "audio/sound_module.h"
#include "audio/sound_state.h"
#include "core/core_state.h"
#include "platform/audio/recorder.h"
#include "platform/audio/wave_file.h"
#include "tests/audio/audio_fixture.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/memblock.h"
#include "vexlor/music.h"
#include "vexlor/sound.h"

namespace vexlor {
namespace {

namespace media = testing::media;
using media::Bytes;

double db(int hundredths) { return std::pow(10.0, hundredths / 2000.0); }

// Mono 16-bit samples whose value is their frame number.
Bytes ramp(int frames) {
  std::vector<std::int16_t> s;
  for (int i = 0; i < frames; ++i) s.push_back(std::int16_t(i));
  return media::samples16(s);
}

Bytes constant(int channels, int frames, std::int16_t left, std::int16_t right) {
  std::vector<std::int16_t> s;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) s.push_back(c ? right : left);
  return media::samples16(s);
}

class SoundTest : public testing::AudioTest {
 protected:
  std::string rampWave(int frames = 4000) {
    return waveFile("ramp.wav", media::pcmWave(1, kRate, 16, ramp(frames)));
  }
  std::string constantWave(int channels = 1, std::int16_t left = 16000, std::int16_t right = -8000) {
    return waveFile("constant" + std::to_string(channels) + ".wav",
                    media::pcmWave(std::uint16_t(channels), kRate, 16, constant(channels, 8000, left, right)));
  }
  // One frame's sound once levels and starts have settled: changes are sent on every
  // second frame and then glide over the next mix.
  std::vector<float> settled() {
    for (int i = 0; i < 4; ++i) frame();
    return frame();
  }
  std::uint32_t cursor(int n) { return sound::findSound(n)->buffer->playPosition(); }
};

TEST_F(SoundTest, ChecksNumbersThenSoundsThenArgumentsWithTheirCodes) {
  const std::string mono = constantWave(1), stereo = constantWave(2);
  LoadSound(mono.c_str(), 1);
  Load3DSound(mono.c_str(), 2);
  ASSERT_EQ(error(), 0);
  const std::string out = dir.file("out.wav");
  const std::string ogg = waveFile("wave.OGG", media::pcmWave(1, kRate, 16, ramp(100)));
  struct Case {
    const char* name;
    std::function<void()> call;
    int code;
  };
  const Case cases[] = {
      {"load to 0", [&] { LoadSound(mono.c_str(), 0); }, 3001},
      {"load to 22000001", [&] { LoadSound(mono.c_str(), 22000001); }, 3001},
      {"load over a sound", [&] { LoadSound(mono.c_str(), 1); }, 3003},
      {"load without a name", [&] { LoadSound("", 5); }, 3002},
      {"load without a file", [&] { LoadSound(dir.file("missing.wav").c_str(), 5); }, 3002},
      {"load an .OGG name", [&] { LoadSound(ogg.c_str(), 5); }, 3002},
      {"load stereo as 3D", [&] { Load3DSound(stereo.c_str(), 5); }, 3002},
      {"play 0", [] { PlaySound(0); }, 3001},
      {"play a missing sound", [] { PlaySound(9); }, 3004},
      {"missing before the position", [] { PlaySound(9, 22000001); }, 3004},
      {"play beyond 22000000", [] { PlaySound(1, 22000001); }, 3000},
      {"volume 101", [] { SetSoundVolume(1, 101); }, 3005},
      {"volume -1", [] { SetSoundVolume(1, -1); }, 3005},
      {"number before the volume", [] { SetSoundVolume(0, 101); }, 3001},
      {"speed 99", [] { SetSoundSpeed(1, 99); }, 3006},
      {"speed 100001", [] { SetSoundSpeed(1, 100001); }, 3006},
      {"pan -10001", [] { SetSoundPan(1, -10001); }, 3007},
      {"save a loaded sound", [&] { SaveSound(out.c_str(), 1); }, 3008},
      {"save a missing sound", [&] { SaveSound(out.c_str(), 9); }, 3004},
      {"clone a missing sound", [] { CloneSound(3, 9); }, 3004},
      {"clone over a sound", [] { CloneSound(2, 1); }, 3003},
      {"clone to 0", [] { CloneSound(0, 1); }, 3001},
      {"exist 0", [] { SoundExist(0); }, 3001},
      {"query a missing sound", [] { SoundPlaying(9); }, 3004},
      {"delete 22000001", [] { DeleteSound(22000001); }, 3001},
      {"record to 0", [] { RecordSound(0); }, 3001},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(error(), c.code) << c.name;
  }
  EXPECT_EQ(SoundExist(5), 0);  // failed loads leave nothing
  EXPECT_EQ(SoundExist(3), 0);
  LoadSound(mono.c_str(), 22000000);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(SoundExist(22000000), 1);
  EXPECT_EQ(SoundType(2), 1);
  EXPECT_EQ(SoundType(1), 0);
  EXPECT_EQ(SoundVolume(1), 100);
  EXPECT_EQ(SoundSpeed(1), kRate);
}

TEST_F(SoundTest, VolumeAndPanAreHeardAtTheirLevels) {
  LoadSound(constantWave(1, 16000).c_str(), 1);
  LoopSound(1);
  struct Case {
    int volume, pan;
    double left, right;
  };
  const Case cases[] = {{100, 0, 1, 1},
                        {50, 0, db(-4800), db(-4800)},
                        {0, 0, db(-9600), db(-9600)},
                        {100, -600, 1, db(-600)},
                        {100, 600, db(-600), 1},
                        {90, -10000, db(-960), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " pan " << c.pan);
    SetSoundVolume(1, c.volume);
    SetSoundPan(1, c.pan);
    const std::vector<float> mix = settled();
    EXPECT_NEAR(mix[100], 16000 / 32768.0 * c.left, 2e-5);
    EXPECT_NEAR(mix[101], 16000 / 32768.0 * c.right, 2e-5);
    EXPECT_EQ(SoundVolume(1), c.volume);
    EXPECT_EQ(SoundPan(1), c.pan);
  }
  EXPECT_EQ(error(), 0);
}

TEST_F(SoundTest, DoubledSpeedPlaysEveryOtherSample) {
  LoadSound(rampWave().c_str(), 1);
  SetSoundSpeed(1, 2 * kRate);
  EXPECT_EQ(SoundSpeed(1), 2 * kRate);
  PlaySound(1);
  const std::vector<float> mix = render(300);
  for (int i = 0; i < 300; i += 13) EXPECT_NEAR(mix[2 * i] * 32768.0, 2.0 * i, 1e-3) << i;
}

TEST_F(SoundTest, PlaysFromABytePosition) {
  LoadSound(rampWave().c_str(), 1);
  PlaySound(1, 2000);  // frame 1000
  std::vector<float> mix = render(800);
  EXPECT_NEAR(mix[2 * 799] * 32768.0, 1799, 1e-3);
  PlaySound(1, 1000000);  // beyond the sound: from the start
  mix = render(800);
  EXPECT_NEAR(mix[2 * 799] * 32768.0, 799, 1e-3);
}

// A loop window holds the play position inside it, checked once a frame.
TEST_F(SoundTest, LoopWindowKeepsThePositionInside) {
  LoadSound(rampWave(4000).c_str(), 1);
  LoopSound(1, 1000, 5000, 3000);
  const std::vector<float> first = render(600);  // a start within a sound fades in over a mix
  EXPECT_NEAR(first[2 * 599] * 32768.0, 1500 + 599, 1e-3);
  update();
  const std::uint32_t frameBytes = 2 * kFrameFrames;
  bool wrapped = false;
  for (int i = 0; i < 40; ++i) {
    const std::vector<float> mix = render(kFrameFrames);
    for (std::size_t k = 0; k < mix.size(); k += 2) ASSERT_LE(mix[k] * 32768.0f, 2500 + kFrameFrames + 0.5f);
    EXPECT_LE(cursor(1), 5000 + frameBytes);
    const std::uint32_t before = cursor(1);
    update();
    EXPECT_GE(cursor(1), 1000u);
    EXPECT_LE(cursor(1), 5000u);
    wrapped = wrapped || cursor(1) < before;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(SoundLooping(1), 1);
  EXPECT_EQ(SoundPlaying(1), 1);
}

TEST_F(SoundTest, UpdateNoticesTheEndAndPauseAndResumeKeepTheirPlace) {
  LoadSound(rampWave(2000).c_str(), 1);
  PlaySound(1);
  EXPECT_EQ(SoundPlaying(1), 1);
  frame();
  frame();
  frame();
  EXPECT_EQ(SoundPlaying(1), 0);  // 2000 frames have played out

  // Paused mid-way: the next frame sees the sound stopped, so it no longer counts as
  // playing; resuming plays on from where it was held.
  PlaySound(1);
  render(500);
  PauseSound(1);
  EXPECT_EQ(SoundPaused(1), 1);
  EXPECT_EQ(cursor(1), 1000u);
  frame();
  EXPECT_EQ(SoundPlaying(1), 0);
  ResumeSound(1);
  EXPECT_EQ(SoundPaused(1), 0);
  const std::vector<float> mix = render(100);
  EXPECT_NEAR(mix[2 * 99] * 32768.0, 599, 1e-3);
  EXPECT_EQ(SoundPlaying(1), 0);

  // A looping sound resumed goes on looping.
  LoopSound(1);
  frame();
  PauseSound(1);
  ResumeSound(1);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_GT(level(render(500), 0), 0.001);
  EXPECT_EQ(SoundPlaying(1), 1);
  EXPECT_EQ(SoundLooping(1), 1);

  StopSound(1);
  EXPECT_EQ(SoundPlaying(1), 0);
  EXPECT_EQ(SoundLooping(1), 0);
  EXPECT_EQ(cursor(1), 0u);
  EXPECT_EQ(level(settled(), 0), 0.0);
}

TEST_F(SoundTest, ClonesShareTheAudioAndOutliveTheirSource) {
  LoadSound(rampWave().c_str(), 1);
  SetSoundVolume(1, 50);
  LoopSound(1, -1, -1);
  render(100);
  CloneSound(2, 1);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(SoundVolume(2), 50);
  EXPECT_EQ(SoundLooping(2), 1);  // flags copied...
  EXPECT_EQ(level(render(100), 0), 0.0);  // ...but nothing plays: the source was stopped
  DeleteSound(1);
  PlaySound(2);
  const std::vector<float> mix = render(300);
  EXPECT_NEAR(mix[2 * 299] * 32768.0, 299 * db(-4800), 1e-3);
  int bits = 0, rate = 0, seconds = 0, size = 0;
  unsigned char* data = nullptr;
  WaveFormat format{};
  GetSoundData(2, &bits, &rate, &seconds, &data, &size, 1, &format);
  ASSERT_TRUE(data);
  EXPECT_EQ(size, 8000);
  GetSoundData(2, nullptr, nullptr, nullptr, &data, nullptr, 0, nullptr);
  EXPECT_EQ(data, nullptr);
}

class Sound3DTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    Load3DSound(constantWave(1, 12000).c_str(), 1);
    LoopSound(1);
  }
};

TEST_F(Sound3DTest, ASoundOnTheListenersLeftIsLouderOnTheLeft) {
  PositionSound(1, -300, 0, 0);
  EXPECT_FLOAT_EQ(SoundPositionX(1), -300);
  EXPECT_FLOAT_EQ(GetSoundPositionX(1), -3);
  std::vector<float> mix = settled();
  EXPECT_GT(level(mix, 0), 4 * level(mix, 1));

  // Turned half round, the listener has it on the right.
  RotateListener(0, 180, 0);
  EXPECT_FLOAT_EQ(ListenerAngleY(), 180);
  mix = settled();
  EXPECT_GT(level(mix, 1), 4 * level(mix, 0));

  // Walked past it, facing forward again: on the right too.
  RotateListener(0, 0, 0);
  PositionListener(-600, 0, 0);
  EXPECT_FLOAT_EQ(ListenerPositionX(), -600);
  mix = settled();
  EXPECT_GT(level(mix, 1), 4 * level(mix, 0));
}

TEST_F(Sound3DTest, SmallMovesAreKeptButNotSentUntilTheyAddUp) {
  PositionSound(1, -5, 0, 0);
  EXPECT_FLOAT_EQ(SoundPositionX(1), -5);
  std::vector<float> mix = settled();
  EXPECT_NEAR(level(mix, 0), level(mix, 1), 1e-6);  // still heard at the listener
  PositionSound(1, -10, 0, 0);
  mix = settled();
  EXPECT_GT(level(mix, 0), 4 * level(mix, 1));
}

TEST_F(Sound3DTest, ChangesWaitForEverySecondFrame) {
  PositionSound(1, -300, 0, 0);
  render(256);
  update();  // the first frame sends nothing
  render(512);
  std::vector<float> mix = render(512);
  EXPECT_NEAR(level(mix, 0), level(mix, 1), 1e-6);
  update();
  render(512);
  mix = render(512);
  EXPECT_GT(level(mix, 0), 4 * level(mix, 1));
}

TEST_F(Sound3DTest, ScaleListenerSetsTheDistancesOfEvery3DSound) {
  PositionSound(1, 0, 0, 100);
  const std::vector<float> near = settled();
  PositionSound(1, 0, 0, 400);
  const double far = level(settled(), 0) / level(near, 0);
  EXPECT_NEAR(far, 0.25, 0.01);
  ScaleListener(5);
  EXPECT_NEAR(level(settled(), 0) / level(near, 0), 1.0, 0.01);
}

TEST_F(Sound3DTest, GetSoundPositionOfAMissingSoundShowsAMessage) {
  EXPECT_EQ(GetSoundPositionY(7), 0.0f);
  EXPECT_EQ(GetSoundPositionZ(0), 0.0f);  // any number: no range check
  EXPECT_EQ(error(), 0);
  const std::vector<std::string>& log = platform::os::headless::messageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Runtime Error|GetSoundPositionY - sound does not exist");
  EXPECT_EQ(log[1], "Runtime Error|GetSoundPositionZ - sound does not exist");
  // A 2D sound has no place and no pan to move.
  LoadSound(constantWave(1).c_str(), 2);
  PositionSound(2, 500, 0, 0);
  EXPECT_EQ(SoundPositionX(2), 0.0f);
  SetSoundPan(1, 600);
  EXPECT_EQ(SoundPan(1), 0);
}

// Files the wave reader has to get right, loaded and heard through LoadSound.
TEST_F(SoundTest, LoadsWavesWithOddChunksAndCompressedData) {
  const Bytes samples = ramp(2000);
  const Bytes fmt = media::fmt16(1, 1, kRate, 16);
  waveFile("list.wav", media::Riff()
                           .chunk("LIST", Bytes(9, 'i'))
                           .chunk("fmt ", fmt)
                           .chunk("LIST", Bytes(4, 'j'))
                           .chunk("data", samples)
                           .bytes());
  waveFile("short.wav", media::Riff().chunk("fmt ", Bytes(fmt.begin(), fmt.begin() + 14)).chunk("data", samples).bytes());
  waveFile("lying.wav", media::Riff().chunk("fmt ", fmt).chunkDeclaring("data", 0xFFFFFF00u, samples).bytes());
  LoadSound(dir.file("list.wav").c_str(), 1);
  EXPECT_EQ(error(), 0);
  PlaySound(1, 200);
  EXPECT_NEAR(render(600)[2 * 599] * 32768.0, 100 + 599, 1e-3);
  LoadSound(dir.file("short.wav").c_str(), 2);
  EXPECT_EQ(error(), 3002);
  LoadSound(dir.file("lying.wav").c_str(), 3);
  EXPECT_EQ(error(), 0);
  int size = 0;
  unsigned char* data = nullptr;
  GetSoundData(3, nullptr, nullptr, nullptr, &data, &size, 1, nullptr);
  EXPECT_EQ(size, int(samples.size()));  // what the file holds, not what it claims
  GetSoundData(3, nullptr, nullptr, nullptr, &data, nullptr, 0, nullptr);

  // Compressed data is decoded when loaded: the sound plays PCM close to the original.
  std::vector<std::int16_t> tone;
  for (int i = 0; i < 4410; ++i) tone.push_back(std::int16_t(10000 * std::sin(2 * M_PI * 441 * i / kRate)));
  int n = 10;
  for (media::Encoding e : {media::Encoding::WavImaAdpcm, media::Encoding::WavMsAdpcm, media::Encoding::WavUlaw,
                            media::Encoding::WavAlaw, media::Encoding::WavMp3}) {
    SCOPED_TRACE(media::encodingName(e));
    const std::string path = dir.file(std::string(media::encodingName(e)) + ".wav");
    ASSERT_TRUE(media::writeSoundFile(path, e, 1, kRate, tone));
    Load3DSound(path.c_str(), ++n);
    ASSERT_EQ(error(), 0);
    WaveFormat format{};
    GetSoundData(n, nullptr, nullptr, nullptr, &data, &size, 1, &format);
    ASSERT_TRUE(data);
    EXPECT_EQ(format.formatTag, 1);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.channels, 1);
    EXPECT_GE(size, 2 * 4000);
    // Codecs may delay the signal; compare levels rather than samples.
    double sum = 0;
    for (int i = 0; i < 4000; ++i) {
      const double v = std::int16_t(data[2 * i] | data[2 * i + 1] << 8);
      sum += v * v;
    }
    EXPECT_NEAR(std::sqrt(sum / 4000), 10000 / std::sqrt(2.0), 1000);
    GetSoundData(n, nullptr, nullptr, nullptr, &data, nullptr, 0, nullptr);
  }
}

TEST_F(SoundTest, SoundDataGoesOutAndComesBackAsTheSameSound) {
  // Stereo 16-bit at 22050 Hz: 88200 bytes a second.
  std::vector<std::int16_t> s;
  for (int i = 0; i < 22050; ++i) {
    s.push_back(std::int16_t(i % 3000));
    s.push_back(std::int16_t(-(i % 3000)));
  }
  const Bytes pcm = media::samples16(s);
  LoadSound(waveFile("stereo.wav", media::pcmWave(2, 22050, 16, pcm)).c_str(), 1);
  int bits = -1, rate = -1, seconds = -1, size = -1;
  unsigned char* data = nullptr;
  WaveFormat format{};
  GetSoundData(1, &bits, &rate, &seconds, &data, &size, 1, &format);
  ASSERT_TRUE(data);
  EXPECT_EQ(rate, 22050);  // the format's rate, not bytes a second over the sample size
  EXPECT_EQ(bits, 88200 * 8);
  EXPECT_EQ(seconds, 1);
  ASSERT_EQ(size, int(pcm.size()));
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), data));
  EXPECT_EQ(format.formatTag, 1);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.samplesPerSecond, 22050u);
  EXPECT_EQ(format.averageBytesPerSecond, 88200u);
  EXPECT_EQ(format.blockAlign, 4);
  EXPECT_EQ(format.bitsPerSample, 16);
  EXPECT_EQ(format.extraSize, 0);

  // Back as another sound: it plays the same samples.
  MakeSoundFromData(2, 0, 0, 0, data, size, format);
  EXPECT_EQ(error(), 0);
  GetSoundData(1, nullptr, nullptr, nullptr, &data, nullptr, 0, nullptr);
  EXPECT_EQ(data, nullptr);
  SetSoundSpeed(2, kRate);  // one source sample per output frame
  PlaySound(2);
  const std::vector<float> mix = render(1000);
  EXPECT_NEAR(mix[2 * 999] * 32768.0, 999, 1e-3);
  EXPECT_NEAR(mix[2 * 999 + 1] * 32768.0, -999, 1e-3);

  // Mono 8-bit at 8000 Hz.
  const Bytes bytes(4000, 0x91);
  LoadSound(waveFile("eight.wav", media::pcmWave(1, 8000, 8, bytes)).c_str(), 3);
  GetSoundData(3, &bits, &rate, &seconds, &data, &size, 1, &format);
  EXPECT_EQ(rate, 8000);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(size, 4000);
  GetSoundData(3, nullptr, nullptr, nullptr, &data, nullptr, 0, nullptr);
  // A header that claims no bytes a second: no division by it.
  Bytes fmt = media::fmt16(1, 1, 8000, 8);
  std::fill(fmt.begin() + 8, fmt.begin() + 12, 0);
  LoadSound(waveFile("noavg.wav", media::Riff().chunk("fmt ", fmt).chunk("data", bytes).bytes()).c_str(), 4);
  GetSoundData(4, &bits, &rate, &seconds, &data, &size, 1, &format);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(bits, 0);
  GetSoundData(4, nullptr, nullptr, nullptr, &data, nullptr, 0, nullptr);

  // A missing sound writes nothing.
  rate = -1;
  GetSoundData(9, &bits, &rate, &seconds, &data, &size, 1, &format);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(rate, -1);
}

// Compressed data from a block: the format is written whole, so the data chunk's header
// is never read as an extra size, and the data decodes.
TEST_F(SoundTest, MakeSoundFromCompressedData) {
  std::vector<std::int16_t> tone;
  for (int i = 0; i < 8000; ++i) tone.push_back(std::int16_t(10000 * std::sin(2 * M_PI * 200 * i / 8000)));
  const std::string path = dir.file("ulaw.wav");
  ASSERT_TRUE(media::writeSoundFile(path, media::Encoding::WavUlaw, 1, 8000, tone));
  platform::audio::Wave ulaw;
  ASSERT_TRUE(platform::audio::readWaveFile(path, ulaw));
  const platform::audio::WaveFormat& f = ulaw.format;
  const WaveFormat format{f.formatTag, f.channels, f.samplesPerSecond, f.averageBytesPerSecond, f.blockAlign,
                          f.bitsPerSample, 0};
  MakeSoundFromData(4, 0, 0, 0, ulaw.data.data(), int(ulaw.data.size()), format);
  ASSERT_EQ(error(), 0);
  ASSERT_EQ(SoundExist(4), 1);
  unsigned char* data = nullptr;
  int size = 0;
  WaveFormat out{};
  GetSoundData(4, nullptr, nullptr, nullptr, &data, &size, 1, &out);
  ASSERT_TRUE(data);
  EXPECT_EQ(out.formatTag, 1);
  ASSERT_EQ(size, 2 * 8000);
  for (int i = 0; i < 8000; i += 97)
    EXPECT_NEAR(std::int16_t(data[2 * i] | data[2 * i + 1] << 8), tone[std::size_t(i)], 400) << i;
  GetSoundData(4, nullptr, nullptr, nullptr, &data, nullptr, 0, nullptr);

  // Nothing any codec knows: no sound, and the load says so.
  const WaveFormat junk{0x7777, 1, 8000, 8000, 1, 8, 0};
  MakeSoundFromData(4, 0, 0, 0, ulaw.data.data(), int(ulaw.data.size()), junk);
  EXPECT_EQ(error(), 3002);
  EXPECT_EQ(SoundExist(4), 0);
  MakeSoundFromData(0, 0, 0, 0, ulaw.data.data(), 10, format);
  EXPECT_EQ(error(), 3001);
}

class RecordingTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    std::vector<std::int16_t> input;
    for (int i = 0; i < 22050; ++i) input.push_back(std::int16_t(i % 1000 - 500));
    microphone = media::samples16(input);
    ASSERT_TRUE(media::writeBytes(dir.file("mic.raw"), microphone));
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", dir.file("mic.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  Bytes microphone;
};

#if VEXLOR_WITH_SDL  // a build without SDL2 has no capture to record from
TEST_F(RecordingTest, RecordsSavesAndComparesWithTheMicrophone) {
  char before[4096];
  ASSERT_TRUE(::getcwd(before, sizeof before));
  LoadSound(constantWave().c_str(), 7);
  RecordSound(7, 250);
  EXPECT_EQ(SoundExist(7), 0);  // the number is cleared for the recording
  const std::size_t frames = 22050 / 4;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (platform::audio::recordedFrames() < frames && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  StopRecordingSound();
  ASSERT_EQ(SoundExist(7), 1);
  EXPECT_EQ(SoundType(7), 0);
  char after[4096];
  ASSERT_TRUE(::getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);  // the temporary folder is found without moving

  const std::string temp = dir.file("vxldata/tempfile7.wav");
  EXPECT_EQ(::access(temp.c_str(), R_OK), 0);
  SaveSound(dir.file("take.wav").c_str(), 7);
  EXPECT_EQ(error(), 0);
  platform::audio::Wave w;
  ASSERT_TRUE(platform::audio::readWaveFile(dir.file("take.wav"), w));
  EXPECT_EQ(w.format.samplesPerSecond, 22050u);
  EXPECT_EQ(w.format.bitsPerSample, 16);
  EXPECT_EQ(w.format.channels, 1);
  ASSERT_EQ(w.data.size(), 2 * frames);
  EXPECT_TRUE(std::equal(w.data.begin(), w.data.end(), microphone.begin()));

  // A copy that cannot be written is reported.
  SaveSound(dir.file("no/such/folder/take.wav").c_str(), 7);
  EXPECT_EQ(error(), 104);

  // The recording's file goes with the module.
  GetLinkTable().sound.life.Destructor();
  EXPECT_NE(::access(temp.c_str(), F_OK), 0);
}
#endif

TEST_F(RecordingTest, NoMicrophoneNoRecordingAndNoError) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  RecordSound(3, 100);
  StopRecordingSound();
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(SoundExist(3), 0);
}

// With VEXLOR_AUDIO=none there is no device: sound commands return, queries answer 0.
TEST(AudioWithoutDevice, SoundCommandsReturnQueriesAnswerZeroAndMusicHasNowhereToPlay) {
  const media::SavedEnv saved("VEXLOR_AUDIO");
  ::setenv("VEXLOR_AUDIO", "none", 1);
  int cell = 0;
  FillCoreData();
  SetErrorHandler(&cell);
  platform::os::headless::clearMessageBoxLog();
  LinkTable& t = GetLinkTable();
  for (ModuleLink* m : {&t.sound.life, &t.music.life}) {
    m->Constructor(0, 0, 0, 0);
    m->PassCoreData(GetCoreData());
  }
  media::TempDir dir;
  ASSERT_TRUE(media::writeBytes(dir.file("a.wav"), media::pcmWave(1, 22050, 16, ramp(100))));
  LoadSound(dir.file("a.wav").c_str(), 1);
  PlaySound(0);
  SetSoundVolume(1, 500);
  EXPECT_EQ(cell, 0);
  EXPECT_EQ(SoundExist(1), 0);
  EXPECT_EQ(SoundVolume(1), 0);
  EXPECT_EQ(GetSoundPositionX(1), 0.0f);
  EXPECT_TRUE(platform::os::headless::messageBoxLog().empty());
  // Music has nowhere to play a file; CD music is kept and plays silently.
  LoadMusic(dir.file("a.wav").c_str(), 1);
  EXPECT_EQ(cell, 3502);
  cell = 0;
  LoadCDMusic(1, 1);
  PlayMusic(1);
  EXPECT_EQ(cell, 0);
  EXPECT_EQ(MusicExist(1), 1);
  t.sound.life.Destructor();
  t.music.life.Destructor();
  SetErrorHandler(nullptr);
  ::unsetenv("VEXLOR_AUDIO");
}

// Started by the engine: the core sets the module up, the pump runs its frame update, and
// closing the engine lets the device go.
class SoundInEngineTest : public testing::EngineTest {};

TEST_F(SoundInEngineTest, TheCoreSetsUpUpdatesAndTearsDownTheModule) {
  const media::SavedEnv saved("VEXLOR_AUDIO");
  ::setenv("VEXLOR_AUDIO", "loopback", 1);
  ASSERT_EQ(start(0), 0);
  ASSERT_EQ(platform::audio::deviceKind(), platform::audio::DeviceKind::Loopback);
  media::TempDir dir;
  ASSERT_TRUE(media::writeBytes(dir.file("a.wav"), media::pcmWave(1, 44100, 16, ramp(1000))));
  LoadSound(dir.file("a.wav").c_str(), 1);
  PlaySound(1);
  std::vector<float> mix(2 * 2000);
  ASSERT_TRUE(platform::audio::renderLoopback(mix.data(), 2000));
  EXPECT_EQ(SoundPlaying(1), 1);
  PumpAndRefresh();
  EXPECT_EQ(SoundPlaying(1), 0);
  CloseEngine();
  EXPECT_EQ(platform::audio::deviceKind(), platform::audio::DeviceKind::None);
  ::unsetenv("VEXLOR_AUDIO");
}


// A sound through a memory block and back, with both modules set up by the core: the block
// holds the wave format and the samples, and the sound made from it plays those samples.
TEST_F(SoundInEngineTest, ASoundGoesThroughAMemoryBlockAndPlaysTheSame) {
  const media::SavedEnv saved("VEXLOR_AUDIO");
  ::setenv("VEXLOR_AUDIO", "loopback", 1);
  ASSERT_EQ(start(0), 0);
  media::TempDir dir;
  const Bytes pcm = ramp(1000);
  ASSERT_TRUE(media::writeBytes(dir.file("a.wav"), media::pcmWave(1, 44100, 16, pcm)));
  LoadSound(dir.file("a.wav").c_str(), 1);
  MakeMemoryBlockFromSound(1, 1);
  ASSERT_EQ(GetMemoryBlockSize(1), 28 + int(pcm.size()));
  const int header[7] = {1, 1, 44100, 88200, 2, 16, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(MemoryBlockDword(1, 4 * i), header[i]) << "field " << i;
  EXPECT_EQ(MemoryBlockWord(1, 28 + 2 * 999), 999);

  WriteMemoryBlockWord(1, 28, 1234);  // the new sound takes the block's samples
  MakeSoundFromMemoryBlock(2, 1);
  ASSERT_EQ(SoundExist(2), 1);
  PlaySound(2);
  std::vector<float> mix(2 * 1000);
  ASSERT_TRUE(platform::audio::renderLoopback(mix.data(), 1000));
  EXPECT_NEAR(mix[0] * 32768.0, 1234, 1e-3);
  EXPECT_NEAR(mix[2 * 999] * 32768.0, 999, 1e-3);
  CloseEngine();
  ::unsetenv("VEXLOR_AUDIO");
}

}  // namespace
}  // namespace vexlor
