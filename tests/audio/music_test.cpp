// The music commands heard through the loopback device, with files and a disc image
// generated here.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/audio/audio_fixture.h"
#include "vexlor/music.h"

namespace vexlor {
namespace {

namespace media = testing::media;

class MusicTest : public testing::AudioTest {
 protected:
  // Half a second of stereo FLAC: left i % 1000, right -(i % 1000) at frame i.
  std::string flacFile() {
    std::vector<std::int16_t> s;
    for (int i = 0; i < kLength; ++i) {
      s.push_back(std::int16_t(i % 1000));
      s.push_back(std::int16_t(-(i % 1000)));
    }
    const std::string path = dir.file("piece.flac");
    EXPECT_TRUE(media::writeSoundFile(path, media::Encoding::Flac, 2, kRate, s));
    return path;
  }

  // Frames until MusicPlaying(n) drops to 0 (-1 when it does not within `limit`).
  int framesUntilStopped(int n, int limit) {
    for (int frames = 0; frames < limit; frames += kFrameFrames) {
      if (MusicPlaying(n) == 0) return frames;
      frame();
    }
    return -1;
  }

  static constexpr int kLength = kRate / 2;
  // One frame to notice the end, one frame's render in which it came.
  static constexpr int kSlack = 2 * kFrameFrames;
};

TEST_F(MusicTest, ChecksTheNumberThenTheMusicThenTheArguments) {
  const std::string flac = flacFile();
  LoadMusic(flac.c_str(), 1);
  ASSERT_EQ(error(), 0);
  ASSERT_TRUE(media::writeBytes(dir.file("notes.txt"), media::Bytes(400, 'n')));
  struct Case {
    const char* name;
    std::function<void()> call;
    int code;
  };
  const Case cases[] = {
      {"load to 0", [&] { LoadMusic(flac.c_str(), 0); }, 3501},
      {"load over a music", [&] { LoadMusic(flac.c_str(), 1); }, 3503},
      {"load a missing file", [&] { LoadMusic(dir.file("missing.flac").c_str(), 5); }, 3502},
      {"load a text file", [&] { LoadMusic(dir.file("notes.txt").c_str(), 5); }, 3502},
      {"load without a name", [] { LoadMusic("", 5); }, 3502},
      {"play 0", [] { PlayMusic(0); }, 3501},
      {"play 22000001", [] { PlayMusic(22000001); }, 3501},
      {"play a missing music", [] { PlayMusic(9); }, 3504},
      {"negative speed", [] { SetMusicSpeed(1, -1); }, 3506},
      {"missing before the speed", [] { SetMusicSpeed(9, -1); }, 3504},
      {"CD track 0", [] { LoadCDMusic(0, 5); }, 3508},
      {"CD to 0", [] { LoadCDMusic(1, 0); }, 3501},
      {"CD over a music", [] { LoadCDMusic(1, 1); }, 3503},
      {"exist 22000001", [] { MusicExist(22000001); }, 3501},
      {"delete a missing music", [] { DeleteMusic(9); }, 3504},
      {"query a missing music", [] { MusicVolume(9); }, 3504},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(error(), c.code) << c.name;
  }
  EXPECT_EQ(MusicExist(5), 0);
  EXPECT_EQ(MusicExist(1), 1);
  EXPECT_EQ(MusicVolume(1), 100);
  EXPECT_EQ(MusicSpeed(1), 100);
  EXPECT_EQ(MusicPlaying(1), 0);  // loading does not start it
  EXPECT_EQ(level(render(2000), 0), 0.0);
  DeleteMusic(1);
  EXPECT_EQ(MusicExist(1), 0);
}

TEST_F(MusicTest, PlaysToTheEndStaysThereUntilStoppedAndLoops) {
  LoadMusic(flacFile().c_str(), 1);
  PlayMusic(1);
  EXPECT_EQ(MusicPlaying(1), 1);
  const std::vector<float> start = render(600);
  EXPECT_FLOAT_EQ(start[2 * 599] * 32768.0f, 599.0f);
  EXPECT_NEAR(600 + framesUntilStopped(1, 4 * kLength), kLength, kSlack);

  // Played again at its end: silent, and over again at once.
  PlayMusic(1);
  EXPECT_EQ(level(frame(), 0), 0.0);
  EXPECT_EQ(MusicPlaying(1), 0);
  // Looped at its end: it starts over.
  LoopMusic(1);
  frame();
  EXPECT_GT(level(frame(), 0), 0.005);
  EXPECT_EQ(MusicPlaying(1), 1);
  // Rewound by StopMusic, it plays from the start.
  StopMusic(1);
  PlayMusic(1);
  EXPECT_FLOAT_EQ(render(600)[2 * 599] * 32768.0f, 599.0f);

  // Looping: still playing, and heard, long after its end.
  StopMusic(1);
  LoopMusic(1);
  EXPECT_EQ(MusicLooping(1), 1);
  for (int frames = 0; frames < 3 * kLength; frames += kFrameFrames) frame();
  EXPECT_EQ(MusicPlaying(1), 1);
  EXPECT_GT(level(frame(), 0), 0.005);
  StopMusic(1);
  EXPECT_EQ(MusicPlaying(1), 0);
  EXPECT_EQ(MusicLooping(1), 0);
  frame();
  EXPECT_EQ(level(frame(), 0), 0.0);
}

TEST_F(MusicTest, SpeedTwoHundredEndsInHalfTheTime) {
  LoadMusic(flacFile().c_str(), 1);
  // A speed change plays the music even when it was stopped; its flags stay.
  SetMusicSpeed(1, 200);
  EXPECT_EQ(MusicSpeed(1), 200);
  EXPECT_EQ(MusicPlaying(1), 0);
  const std::vector<float> mix = render(600);
  EXPECT_FLOAT_EQ(mix[2 * 599] * 32768.0f, float(2 * 599 % 1000));
  StopMusic(1);
  PlayMusic(1);
  EXPECT_NEAR(framesUntilStopped(1, 4 * kLength), kLength / 2, kSlack);

  // Speed 0 keeps the rate in use.
  SetMusicSpeed(1, 0);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(MusicSpeed(1), 200);
  StopMusic(1);
  PlayMusic(1);
  EXPECT_NEAR(framesUntilStopped(1, 4 * kLength), kLength / 2, kSlack);
}

TEST_F(MusicTest, VolumeFollowsAQuarterDecibelAPercent) {
  LoadMusic(flacFile().c_str(), 1);
  LoopMusic(1);
  const auto heardAt = [&](int frameIndex) {
    render(600);
    const std::vector<float> mix = render(1000);
    return mix[2 * std::size_t(frameIndex)] * 32768.0;
  };
  // Frame 1600 + k of the piece holds (1600 + k) % 1000.
  SetMusicVolume(1, 50);
  EXPECT_NEAR(heardAt(0), 600 * std::pow(10.0, -1250 / 2000.0), 0.01);
  SetMusicVolume(1, 150);  // refused by the stream: the level stays, the value is kept
  EXPECT_EQ(MusicVolume(1), 150);
  EXPECT_NEAR(heardAt(0), 200 * std::pow(10.0, -1250 / 2000.0), 0.01);
  SetMusicVolume(1, 0);
  EXPECT_EQ(heardAt(500), 0.0);
  SetMusicVolume(1, 100);
  EXPECT_NEAR(heardAt(0), 400, 0.01);
}

TEST_F(MusicTest, PausedMusicIsPassedOverAndTheRestStillUpdated) {
  const std::string flac = flacFile();
  LoadMusic(flac.c_str(), 1);
  LoadMusic(flac.c_str(), 2);
  PlayMusic(1);
  PlayMusic(2);
  render(300);
  PauseMusic(1);
  EXPECT_EQ(MusicPaused(1), 1);
  EXPECT_EQ(MusicPlaying(1), 0);
  EXPECT_NE(framesUntilStopped(2, 4 * kLength), -1);
  EXPECT_EQ(MusicPaused(1), 1);
  ResumeMusic(1);
  EXPECT_EQ(MusicPaused(1), 0);
  EXPECT_EQ(MusicPlaying(1), 1);
  const std::vector<float> mix = render(100);
  EXPECT_FLOAT_EQ(mix[2 * 50] * 32768.0f, 350.0f);  // on from where it was held
}

// Modules and MIDI files through the same commands.
TEST_F(MusicTest, ModulesAndMidiPlayToTheirEnd) {
  ASSERT_TRUE(media::writeBytes(dir.file("tune.mod"), media::modFile(25)));
  ASSERT_TRUE(media::writeBytes(dir.file("tune.mid"), media::midiFile(300)));
  int n = 0;
  for (const char* name : {"tune.mod", "tune.mid"}) {
    SCOPED_TRACE(name);
    LoadMusic(dir.file(name).c_str(), ++n);
    ASSERT_EQ(error(), 0);
    PlayMusic(n);
    EXPECT_GT(level(frame(), 0) + level(frame(), 1), 0.005);
    const int took = framesUntilStopped(n, 5 * kRate);
    EXPECT_GT(took, kRate / 10);
    EXPECT_NE(took, -1);
  }
}

class CdMusicTest : public MusicTest {
 protected:
  void SetUp() override {
    MusicTest::SetUp();
    const std::string cue = media::writeBinCue(dir, {20, 30, 10}, {1000, 2000, 3000});
    ASSERT_FALSE(cue.empty());
    ::setenv("VEXLOR_CD_IMAGE", cue.c_str(), 1);
  }
  void TearDown() override {
    MusicTest::TearDown();
    ::unsetenv("VEXLOR_CD_IMAGE");
  }
  // The distinct sample values heard in a mix.
  static std::vector<int> values(const std::vector<float>& mix) {
    std::vector<int> out;
    for (float f : mix) {
      const int v = int(std::lround(f * 32768.0f));
      if (v && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    return out;
  }
  static constexpr int kSector = 588;
};

TEST_F(CdMusicTest, PlaysOneTrackThenNoticesTheEnd) {
  EXPECT_EQ(GetNumberOfCDTracks(), 3);
  LoadCDMusic(2, 1);
  EXPECT_EQ(MusicVolume(1), 0);
  EXPECT_EQ(MusicSpeed(1), 0);
  PlayMusic(1);
  EXPECT_EQ(MusicPlaying(1), 1);
  std::vector<int> heard;
  int frames = 0;
  while (MusicPlaying(1) && frames < 10 * kRate) {
    for (int v : values(frame()))
      if (std::find(heard.begin(), heard.end(), v) == heard.end()) heard.push_back(v);
    frames += kFrameFrames;
  }
  EXPECT_EQ(heard, std::vector<int>{2000});  // track 2 alone
  EXPECT_NEAR(frames, 30 * kSector, kSlack);

  // The last track plays to the end of the disc; looping, it starts over.
  LoadCDMusic(3, 2);
  LoopMusic(2);
  for (int f = 0; f < 3 * 10 * kSector; f += kFrameFrames) frame();
  EXPECT_EQ(MusicPlaying(2), 1);
  EXPECT_EQ(values(frame()), std::vector<int>{3000});
}

TEST_F(CdMusicTest, VolumeIsTheCdStreamsOwnAndSpeedIsRefused) {
  LoadCDMusic(2, 1);
  LoopMusic(1);
  SetMusicVolume(1, 50);
  frame();
  EXPECT_EQ(values(frame()), std::vector<int>{1000});
  SetMusicVolume(1, 150);  // held to full level
  EXPECT_EQ(MusicVolume(1), 150);
  frame();
  EXPECT_EQ(values(frame()), std::vector<int>{2000});
  SetMusicSpeed(1, 200);
  EXPECT_EQ(MusicSpeed(1), 0);
  const std::vector<std::string>& log = platform::os::headless::messageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Runtime Error|SetMusicSpeed - invalid pMediaPosition interface");
  PauseMusic(1);
  EXPECT_EQ(level(frame(), 0), 0.0);
  EXPECT_EQ(MusicPlaying(1), 0);
  ResumeMusic(1);
  frame();
  EXPECT_EQ(values(frame()), std::vector<int>{2000});
  StopMusic(1);
  frame();
  EXPECT_EQ(level(frame(), 0), 0.0);
}

TEST_F(CdMusicTest, WithoutADiscCdMusicIsSilent) {
  ::setenv("VEXLOR_CD_IMAGE", dir.file("missing.cue").c_str(), 1);
  EXPECT_EQ(GetNumberOfCDTracks(), 0);
  LoadCDMusic(1, 1);
  PlayMusic(1);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(level(frame(), 0), 0.0);
  EXPECT_EQ(MusicPlaying(1), 1);
}

}  // namespace
}  // namespace vexlor
