// CD audio from a generated BIN/CUE image, driven by command strings.
#include "platform/audio/cd_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/platform/audio/loopback_fixture.h"
#include "tests/platform/audio/media_support.h"

namespace vexlor::platform::audio {
namespace {

namespace media = testing::media;

// From writeBinCue, each sector holds 1176 16-bit values, which is 588 stereo frames; this turns a
// track's sector count into the frames it should play.
constexpr int kFramesPerSector = 588;

class CdAudioTest : public testing::LoopbackTest {
 protected:
  void SetUp() override {
    // The base opens the loopback device first, so the device is up before the disc image exists
    // and its path is put in the environment.
    LoopbackTest::SetUp();
    // Three tracks whose samples are 1000, 2000 and 3000 throughout.
    cue = media::writeBinCue(dir, {20, 30, 10}, {1000, 2000, 3000});
    // An empty path means writeBinCue failed to write disc.bin or disc.cue.
    ASSERT_FALSE(cue.empty());
    ::setenv("VEXLOR_CD_IMAGE", cue.c_str(), 1);
  }
  void TearDown() override {
    // Closes the CD device before the base releases the audio device; a null reply with zero
    // length is accepted for commands whose answer is not wanted.
    sendCdCommand("close cdaudio", nullptr, 0);
    ::unsetenv("VEXLOR_CD_IMAGE");
    LoopbackTest::TearDown();
  }

  std::string ask(const char* command) {
    // The seed shows whether a command wrote a reply: commands that answer nothing leave
    // "unchanged" in place.
    char reply[256] = "unchanged";
    EXPECT_EQ(sendCdCommand(command, reply, sizeof reply), 0) << command;
    return reply;
  }

  // Renders until the disc stops; the frames heard and every distinct sample value.
  int playOut(std::vector<int>& values) {
    int frames = 0;
    // Status is polled only between 256-frame renders, so the stop is seen late by up to a block;
    // the tests allow 1024 frames of tolerance for this, and the 200000 cap ends a disc that never
    // stops.
    while (ask("status cdaudio mode") == "playing" && frames < 200000) {
      const std::vector<float> mix = render(256);
      frames += 256;
      for (std::size_t i = 0; i < mix.size(); ++i) {
        // Scales back to 16-bit sample values, so 2000 / 32768 becomes 2000; zeros are skipped so
        // that silence after the end adds no value.
        const int v = int(std::lround(mix[i] * 32768.0f));
        if (v != 0 && std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
      }
    }
    return frames;
  }

  media::TempDir dir;
  std::string cue;
};

TEST_F(CdAudioTest, PlaysExactlyTheTrackAskedFor) {
  EXPECT_EQ(sendCdCommand("open cdaudio", nullptr, 0), 0);
  EXPECT_NE(sendCdCommand("open cdaudio", nullptr, 0), 0);  // already open
  EXPECT_EQ(ask("set cdaudio time format tmsf"), "unchanged");
  EXPECT_EQ(ask("status cdaudio number of tracks"), "3");
  EXPECT_EQ(ask("status cdaudio mode"), "stopped");

  // Upper case is accepted, and "to 3" stops at the start of track 3, so only track 2's 30 sectors
  // play: 30 * 588 = 17640 frames.
  EXPECT_EQ(ask("PLAY CDAUDIO FROM 2 TO 3"), "unchanged");
  std::vector<int> values;
  int frames = playOut(values);
  EXPECT_EQ(values, std::vector<int>{2000});
  EXPECT_NEAR(frames, 30 * kFramesPerSector, 1024);
  EXPECT_EQ(ask("status cdaudio mode"), "stopped");

  // The last track alone, to the end of the disc.
  ask("play cdaudio from 3");
  values.clear();
  frames = playOut(values);
  EXPECT_EQ(values, std::vector<int>{3000});
  EXPECT_NEAR(frames, 10 * kFramesPerSector, 1024);

  // Minutes, seconds and frames into a track: the last ten sectors of track 1.
  ask("play cdaudio from 1:0:0:10 to 2");
  values.clear();
  frames = playOut(values);
  EXPECT_EQ(values, std::vector<int>{1000});
  EXPECT_NEAR(frames, 10 * kFramesPerSector, 1024);
}

TEST_F(CdAudioTest, PauseResumeStopAndVolume) {
  ask("set cdaudio time format tmsf");  // opens the device by itself
  ask("play cdaudio from 2 to 3");
  render(2048);
  ask("pause cdaudio");
  EXPECT_EQ(ask("status cdaudio mode"), "paused");
  EXPECT_EQ(level(render(1024), 0), 0.0);
  ask("resume cdaudio");
  EXPECT_EQ(ask("status cdaudio mode"), "playing");
  // The first block after each change is thrown away; only the 512 frames that follow are
  // measured.
  render(512);
  EXPECT_NEAR(level(render(512), 0), 2000 / 32768.0, 1e-6);
  setCdVolume(50);
  render(512);
  // Volume 50 halves the level: 2000 becomes 1000.
  EXPECT_NEAR(level(render(512), 0), 1000 / 32768.0, 1e-6);
  // Checked on the right side, where a clamped full level gives 2000 again.
  setCdVolume(250);  // clamped to full level
  render(512);
  EXPECT_NEAR(level(render(512), 1), 2000 / 32768.0, 1e-6);
  setCdVolume(100);
  ask("stop cdaudio");
  EXPECT_EQ(ask("status cdaudio mode"), "stopped");
  EXPECT_EQ(level(render(1024), 0), 0.0);
}

TEST_F(CdAudioTest, RefusesWhatItDoesNotKnow) {
  ask("set cdaudio time format tmsf");
  // Refused: a track past the last one, a reversed range, missing or unknown arguments, an unknown
  // time format, verb and device, and a bare or empty command.
  const char* refused[] = {"play cdaudio from 4",     "play cdaudio from 3 to 2", "play cdaudio from",
                           "play cdaudio at 2",       "play cdaudio from x",      "status cdaudio volume",
                           "set cdaudio time format frames", "eject cdaudio",     "play waveaudio from 1",
                           "open",                    ""};
  for (const char* command : refused) {
    char reply[16] = "unchanged";
    EXPECT_NE(sendCdCommand(command, reply, sizeof reply), 0) << command;
    // A refused command leaves the reply buffer as it was.
    EXPECT_STREQ(reply, "unchanged") << command;
  }
  EXPECT_NE(sendCdCommand(nullptr, nullptr, 0), 0);
  // A reply too long for its buffer is cut and still terminated.
  char tiny[1] = {'x'};
  // A one-byte buffer holds only the terminator, yet the command still succeeds.
  EXPECT_EQ(sendCdCommand("status cdaudio mode", tiny, 1), 0);
  EXPECT_EQ(tiny[0], 0);
}

TEST_F(CdAudioTest, NoDiscMeansNoAnswers) {
  ::setenv("VEXLOR_CD_IMAGE", dir.file("missing.cue").c_str(), 1);
  char reply[16] = "unchanged";
  EXPECT_NE(sendCdCommand("open cdaudio", reply, sizeof reply), 0);
  EXPECT_NE(sendCdCommand("status cdaudio number of tracks", reply, sizeof reply), 0);
  EXPECT_NE(sendCdCommand("play cdaudio from 1", reply, sizeof reply), 0);
  EXPECT_NE(sendCdCommand("stop cdaudio", reply, sizeof reply), 0);
  EXPECT_STREQ(reply, "unchanged");
  // Only the mode query answers without a disc, reporting "not ready".
  EXPECT_EQ(sendCdCommand("status cdaudio mode", reply, sizeof reply), 0);
  EXPECT_STREQ(reply, "not ready");
}

}  // namespace
}  // namespace vexlor::platform::audio
