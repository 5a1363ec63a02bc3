// Recording with SDL's disk audio driver standing in for the microphone (and, in a build
// without SDL2, no recording at all).
#include "platform/audio/recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/wave_file.h"
#include "tests/platform/audio/media_support.h"

namespace vexlor::platform::audio {
namespace {

namespace media = testing::media;

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sample i of the "microphone" is i % 1000, for two seconds.
    std::vector<std::int16_t> input;
    for (int i = 0; i < 2 * kRecordingFormat.rate; ++i) input.push_back(std::int16_t(i % 1000));
    microphone = media::samples16(input);
    ASSERT_TRUE(media::writeBytes(dir.file("mic.raw"), microphone));
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILEIN", dir.file("mic.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);  // as fast as it can read
  }
  void TearDown() override { closeRecording(); }

  // Waits for the capture thread to have taken `frames` (it stops there by itself).
  static bool waitFor(std::size_t frames) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recordedFrames() < frames) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  media::TempDir dir;
  media::Bytes microphone;
};

#if VEXLOR_WITH_SDL
TEST_F(RecorderTest, SavesExactlyWhatTheMicrophoneGaveForTheTimeAsked) {
  ASSERT_TRUE(startRecording(500));
  EXPECT_TRUE(recordingOpen());
  const std::size_t frames = std::size_t(kRecordingFormat.rate) / 2;
  ASSERT_TRUE(waitFor(frames));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(recordedFrames(), frames);  // no more than asked for
  stopRecording();
  ASSERT_TRUE(saveRecording(dir.file("take.wav")));
  Wave w;
  ASSERT_TRUE(readWaveFile(dir.file("take.wav"), w));
  EXPECT_EQ(w.format.formatTag, kFormatPcm);
  EXPECT_EQ(w.format.channels, 1);
  EXPECT_EQ(w.format.samplesPerSecond, 22050u);
  EXPECT_EQ(w.format.bitsPerSample, 16);
  ASSERT_EQ(w.data.size(), frames * 2);
  EXPECT_TRUE(std::equal(w.data.begin(), w.data.end(), microphone.begin()));
  closeRecording();
  EXPECT_FALSE(recordingOpen());
  EXPECT_FALSE(saveRecording(dir.file("again.wav")));
}
#else
// A build without SDL2 has no capture: even with a microphone there, nothing records.
TEST_F(RecorderTest, WithoutSdlNothingRecords) {
  EXPECT_FALSE(startRecording(500));
  EXPECT_FALSE(recordingOpen());
  EXPECT_EQ(recordedFrames(), 0u);
  stopRecording();
  EXPECT_FALSE(saveRecording(dir.file("take.wav")));
  struct stat st;
  EXPECT_NE(::stat(dir.file("take.wav").c_str(), &st), 0);
}
#endif

TEST_F(RecorderTest, NoCaptureDeviceNoRecording) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(startRecording(500));
  EXPECT_FALSE(recordingOpen());
}

TEST_F(RecorderTest, PrivateTempFolderIsOursAlone) {
  const char* saved = std::getenv("TMPDIR");
  const std::string savedTmp = saved ? saved : "";
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  const std::string folder = privateTempFolder("vxldata");
  ASSERT_EQ(folder, dir.file("vxldata"));
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(privateTempFolder("vxldata"), folder);  // there already: fine
  // A file or a link where the folder should be is not used.
  ASSERT_TRUE(media::writeBytes(dir.file("afile"), {1}));
  EXPECT_EQ(privateTempFolder("afile"), "");
  ASSERT_EQ(::symlink(folder.c_str(), dir.file("alink").c_str()), 0);
  EXPECT_EQ(privateTempFolder("alink"), "");
  if (savedTmp.empty())
    ::unsetenv("TMPDIR");
  else
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
}

}  // namespace
}  // namespace vexlor::platform::audio
