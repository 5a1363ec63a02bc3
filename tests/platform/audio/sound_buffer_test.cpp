// Sound buffers heard through the loopback device.
#include "platform/audio/sound_buffer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/audio/loopback_fixture.h"

namespace vexlor::platform::audio {
namespace {

using Buffer = std::unique_ptr<SoundBuffer>;

// Constant 16-bit samples: left and right (or one value for mono), `frames` long.
std::vector<std::uint8_t> constant16(int channels, int frames, std::int16_t left, std::int16_t right) {
  std::vector<std::uint8_t> b;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const std::int16_t v = c == 0 ? left : right;
      b.push_back(std::uint8_t(v));
      b.push_back(std::uint8_t(std::uint16_t(v) >> 8));
    }
  return b;
}

// A ramp: sample i of a mono 16-bit sound is i.
std::vector<std::uint8_t> ramp16(int frames) {
  std::vector<std::uint8_t> b;
  for (int i = 0; i < frames; ++i) {
    b.push_back(std::uint8_t(i));
    b.push_back(std::uint8_t(i >> 8));
  }
  return b;
}

class SoundBufferTest : public testing::LoopbackTest {
 protected:
  Buffer flat(int channels, const std::vector<std::uint8_t>& data, int rate = kRate) {
    return SoundBuffer::create(SoundBuffer::Kind::Flat, PcmFormat{channels, 16, rate}, data.data(),
                               data.size());
  }
  // One frame well after any start or level ramp.
  std::pair<float, float> steadyFrame() {
    render(256);
    const std::vector<float> mix = render(1);
    return {mix[0], mix[1]};
  }
};

double db(int hundredths) { return std::pow(10.0, hundredths / 2000.0); }

// Volume and pan at the original levels: pan lowers one side by its amount in hundredths
// of a decibel, volume lowers both.
TEST_F(SoundBufferTest, VolumeAndPanSetEachSideExactly) {
  struct Case {
    int channels, volume, pan;
    double left, right;  // expected gains
  };
  const Case cases[] = {
      {1, 0, 0, 1, 1},
      {1, -4800, 0, db(-4800), db(-4800)},
      {1, 0, -600, 1, db(-600)},
      {1, 0, 600, db(-600), 1},
      {1, -1000, 2000, db(-1000) * db(-2000), db(-1000)},
      {1, 0, -10000, 1, 0},
      {1, -10000, 0, 0, 0},
      {2, 0, 0, 1, 1},
      {2, -600, -600, db(-600), db(-600) * db(-600)},
  };
  const std::int16_t left = 16000, right = -8000;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, volume " << c.volume << ", pan " << c.pan);
    Buffer b = flat(c.channels, constant16(c.channels, 4096, left, right));
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->setVolume(c.volume));
    ASSERT_TRUE(b->setPan(c.pan));
    b->play(true);
    const auto [l, r] = steadyFrame();
    const double inLeft = left / 32768.0, inRight = (c.channels == 2 ? right : left) / 32768.0;
    EXPECT_NEAR(l, inLeft * c.left, 2e-5);
    EXPECT_NEAR(r, inRight * c.right, 2e-5);
    EXPECT_EQ(b->volume(), c.volume);
    EXPECT_EQ(b->pan(), c.pan);
  }
}

TEST_F(SoundBufferTest, RefusesLevelsOutOfRange) {
  Buffer b = flat(1, constant16(1, 64, 1, 1));
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->setVolume(1));
  EXPECT_FALSE(b->setVolume(-10001));
  EXPECT_FALSE(b->setPan(10001));
  EXPECT_FALSE(b->setFrequency(99));
  EXPECT_FALSE(b->setFrequency(200001));
  EXPECT_EQ(b->volume(), 0);
  EXPECT_EQ(b->frequency(), kRate);
}

TEST_F(SoundBufferTest, DoubledFrequencyPlaysEveryOtherSample) {
  Buffer b = flat(1, ramp16(8000));
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->setFrequency(2 * kRate));
  EXPECT_EQ(b->frequency(), 2 * kRate);
  b->play(false);
  const std::vector<float> mix = render(100);
  for (int i = 10; i < 100; ++i) EXPECT_NEAR(mix[2 * i] * 32768.0, 2.0 * i, 1e-3) << i;
  // Half the length: it has ended after 4000 frames.
  render(3900);
  EXPECT_FALSE(b->isPlaying());
}

TEST_F(SoundBufferTest, CursorStopsHoldsAndEnds) {
  const int frames = 2000;
  Buffer b = flat(1, ramp16(frames));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->size(), std::uint32_t(2 * frames));
  b->play(false);
  render(300);
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(b->playPosition(), 600u);
  b->stop();
  render(300);
  EXPECT_FALSE(b->isPlaying());
  EXPECT_EQ(b->playPosition(), 600u);  // held
  // Moved while stopped, then played on from there.
  EXPECT_TRUE(b->setPlayPosition(1001));  // rounded down to the frame
  EXPECT_EQ(b->playPosition(), 1000u);
  b->play(false);
  std::vector<float> mix = render(300);
  EXPECT_NEAR(mix[2 * 299] * 32768.0, 500 + 299, 1e-3);
  // Moved while playing.
  EXPECT_TRUE(b->setPlayPosition(200));
  mix = render(300);
  EXPECT_NEAR(mix[2 * 299] * 32768.0, 100 + 299, 1e-3);
  EXPECT_FALSE(b->setPlayPosition(2 * frames));
  // A single play ends and goes back to the start.
  render(frames);
  EXPECT_FALSE(b->isPlaying());
  EXPECT_EQ(b->playPosition(), 0u);
}

TEST_F(SoundBufferTest, LoopingWrapsAtTheEnd) {
  Buffer b = flat(1, ramp16(1000));
  ASSERT_TRUE(b);
  b->play(true);
  const std::vector<float> mix = render(2500);
  EXPECT_TRUE(b->isPlaying());
  EXPECT_EQ(b->playPosition(), 2u * 500);
  EXPECT_NEAR(mix[2 * 1000] * 32768.0, 0, 1e-3);
  EXPECT_NEAR(mix[2 * 1999] * 32768.0, 999, 1e-3);
  // Play on a playing buffer only changes the looping choice.
  b->play(false);
  EXPECT_EQ(b->playPosition(), 2u * 500);
  render(600);
  EXPECT_FALSE(b->isPlaying());
}

TEST_F(SoundBufferTest, EightBitSoundsAreCentredOn128) {
  const std::vector<std::uint8_t> data(2000, 192);  // +64 steps of 128
  Buffer b = SoundBuffer::create(SoundBuffer::Kind::Flat, PcmFormat{1, 8, kRate}, data.data(), data.size());
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->setPan(-10000));
  b->play(true);
  const auto [l, r] = steadyFrame();
  EXPECT_NEAR(l, 0.5, 1e-4);
  EXPECT_NEAR(r, 0.0, 1e-6);  // the silent side is silence, not an offset
}

TEST_F(SoundBufferTest, RefusesWhatItCannotPlay) {
  const std::vector<std::uint8_t> data(64, 0);
  using K = SoundBuffer::Kind;
  EXPECT_FALSE(SoundBuffer::create(K::Spatial, PcmFormat{2, 16, kRate}, data.data(), data.size()));
  EXPECT_FALSE(SoundBuffer::create(K::Flat, PcmFormat{3, 16, kRate}, data.data(), data.size()));
  EXPECT_FALSE(SoundBuffer::create(K::Flat, PcmFormat{1, 24, kRate}, data.data(), data.size()));
  EXPECT_FALSE(SoundBuffer::create(K::Flat, PcmFormat{1, 16, 50}, data.data(), data.size()));
  EXPECT_FALSE(SoundBuffer::create(K::Flat, PcmFormat{2, 16, kRate}, data.data(), 3));
}

TEST_F(SoundBufferTest, DuplicatesShareTheAudioAndPlayApart) {
  Buffer a = flat(1, ramp16(4000));
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->setVolume(-600));
  Buffer b = a->duplicate();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->volume(), -600);
  a.reset();  // the audio outlives the buffer it came from
  ASSERT_TRUE(b->setVolume(0));
  b->play(false);
  const std::vector<float> mix = render(300);
  EXPECT_NEAR(mix[2 * 299] * 32768.0, 299, 1e-3);
}

class SpatialTest : public SoundBufferTest {
 protected:
  // Both sides' level after the settings have settled.
  double heard() {
    render(256);
    const std::vector<float> mix = render(512);
    return level(mix, 0) + level(mix, 1);
  }
  Buffer spatial(const std::vector<std::uint8_t>& data) {
    return SoundBuffer::create(SoundBuffer::Kind::Spatial, PcmFormat{1, 16, kRate}, data.data(), data.size());
  }
};

TEST_F(SpatialTest, ASoundOnTheLeftIsLouderOnTheLeftOnceCommitted) {
  Buffer b = spatial(constant16(1, 8000, 12000, 0));
  ASSERT_TRUE(b);
  b->setPosition(Vector3{-3, 0, 0});
  b->play(true);
  render(256);
  // Not yet committed: still at the listener.
  std::vector<float> mix = render(512);
  EXPECT_NEAR(level(mix, 0), level(mix, 1), 1e-4);
  commitDeferred();
  render(256);
  mix = render(512);
  EXPECT_GT(level(mix, 0), 4 * level(mix, 1));

  // Turning the listener round (facing back along -z) puts the sound on the right.
  setListenerOrientation(Vector3{0, 0, -1}, Vector3{0, 1, 0});
  commitDeferred();
  render(256);
  mix = render(512);
  EXPECT_GT(level(mix, 1), 4 * level(mix, 0));
}

TEST_F(SpatialTest, FallsOffWithDistanceBeyondTheMinimum) {
  Buffer b = spatial(constant16(1, 8000, 12000, 0));
  ASSERT_TRUE(b);
  b->play(true);
  // In front, along the engine's +z.
  b->setPosition(Vector3{0, 0, 1});
  commitDeferred();
  const double near = heard();
  b->setPosition(Vector3{0, 0, 4});
  commitDeferred();
  const double far = heard();
  // Minimum distance 1, rolloff 1: a quarter of the level at four units.
  EXPECT_NEAR(far / near, 0.25, 0.01);
  // A larger minimum distance keeps it at full level.
  b->setMinDistance(5);
  commitDeferred();
  const double inside = heard();
  EXPECT_NEAR(inside / near, 1.0, 0.01);
}

}  // namespace
}  // namespace vexlor::platform::audio
