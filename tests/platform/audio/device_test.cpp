// Choosing and sharing the device, and the silent device keeping time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/audio/music_stream.h"
#include "platform/audio/sound_buffer.h"
#include "tests/platform/audio/media_support.h"

namespace vexlor::platform::audio {
namespace {

namespace media = testing::media;
using Clock = std::chrono::steady_clock;

TEST(AudioDevice, TheSettingChoosesTheDevice) {
  const media::SavedEnv saved("VEXLOR_AUDIO");
  struct Case {
    const char* setting;
    DeviceKind kind;
  };
  for (const Case& c : {Case{"none", DeviceKind::None}, Case{"silent", DeviceKind::Silent},
                        Case{"loopback", DeviceKind::Loopback}}) {
    ::setenv("VEXLOR_AUDIO", c.setting, 1);
    EXPECT_EQ(acquireDevice(), c.kind) << c.setting;
    EXPECT_EQ(deviceKind(), c.kind) << c.setting;
    EXPECT_EQ(deviceRate(), c.kind == DeviceKind::None ? 0 : kDefaultRate) << c.setting;
    releaseDevice();
    EXPECT_EQ(deviceKind(), DeviceKind::None);
  }
  // Whatever the machine has, the automatic choice gives a device to play on.
  ::unsetenv("VEXLOR_AUDIO");
  const DeviceKind automatic = acquireDevice();
  EXPECT_TRUE(automatic == DeviceKind::Output || automatic == DeviceKind::Silent);
  releaseDevice();
}

TEST(AudioDevice, UsersShareOneDevice) {
  ASSERT_EQ(acquireDevice(DeviceKind::Loopback, 22050), DeviceKind::Loopback);
  // A second user gets the open device, whatever it asks for.
  EXPECT_EQ(acquireDevice(DeviceKind::Silent), DeviceKind::Loopback);
  EXPECT_EQ(deviceRate(), 22050);
  releaseDevice();
  EXPECT_EQ(deviceKind(), DeviceKind::Loopback);
  float mix[8];
  EXPECT_TRUE(renderLoopback(mix, 4));
  releaseDevice();
  EXPECT_EQ(deviceKind(), DeviceKind::None);
  EXPECT_FALSE(renderLoopback(mix, 4));
  releaseDevice();  // one too many does nothing
  EXPECT_EQ(deviceKind(), DeviceKind::None);
}

// Waits, within a generous bound, for a condition the silent device's clock must bring.
template <typename Done>
double secondsUntil(Done done) {
  const Clock::time_point start = Clock::now();
  while (!done() && Clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// With nothing to hear, sounds and music still take their time and come to their end.
TEST(AudioDevice, TheSilentDeviceKeepsTime) {
  ASSERT_EQ(acquireDevice(DeviceKind::Silent), DeviceKind::Silent);
  float mix[8];
  EXPECT_FALSE(renderLoopback(mix, 4));  // nobody renders it but its clock

  const std::vector<std::uint8_t> pcm(2 * kDefaultRate / 5, 0);  // 0.2 s of mono 16-bit
  std::unique_ptr<SoundBuffer> b =
      SoundBuffer::create(SoundBuffer::Kind::Flat, PcmFormat{1, 16, kDefaultRate}, pcm.data(), pcm.size());
  ASSERT_TRUE(b);
  b->play(false);
  const double soundTook = secondsUntil([&] { return !b->isPlaying(); });
  EXPECT_FALSE(b->isPlaying());
  EXPECT_GE(soundTook, 0.19);

  media::TempDir dir;
  std::vector<std::int16_t> samples(kDefaultRate / 4, 100);  // 0.25 s
  ASSERT_TRUE(media::writeSoundFile(dir.file("a.flac"), media::Encoding::Flac, 1, kDefaultRate, samples));
  std::unique_ptr<MusicStream> s = MusicStream::openFile(dir.file("a.flac"));
  ASSERT_TRUE(s);
  s->run();
  const double musicTook = secondsUntil([&] { return s->ended(); });
  EXPECT_TRUE(s->takeCompleted());
  EXPECT_GE(musicTook, 0.24);
  s.reset();
  b.reset();
  releaseDevice();
}

}  // namespace
}  // namespace vexlor::platform::audio
