// The sound and music modules set up as the core sets them up, on the loopback device:
// time moves only when a test renders, and a "frame" is a sixtieth of a second of
// rendering followed by the modules' per-frame updates.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/core_data.h"
#include "platform/os/window.h"
#include "tests/platform/audio/loopback_fixture.h"
#include "tests/platform/audio/media_support.h"

namespace vexlor::testing {

class AudioTest : public LoopbackTest {
 protected:
  static constexpr int kFrameFrames = kRate / 60;  // 735

  void SetUp() override {
    LoopbackTest::SetUp();  // the modules share this device
    // Recordings go to the test's own folder.
    if (const char* tmp = std::getenv("TMPDIR")) savedTmp = tmp;
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    FillCoreData();
    SetErrorHandler(&errorCell);
    platform::os::headless::clearMessageBoxLog();
    LinkTable& t = GetLinkTable();
    for (ModuleLink* m : {&t.sound.life, &t.music.life}) {
      m->Constructor(0, 0, 0, 0);
      m->SetErrorHandler(&errorCell);
      m->PassCoreData(GetCoreData());
    }
  }

  void TearDown() override {
    LinkTable& t = GetLinkTable();
    t.sound.life.Destructor();
    t.music.life.Destructor();
    SetErrorHandler(nullptr);
    if (savedTmp.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", savedTmp.c_str(), 1);
    LoopbackTest::TearDown();
  }

  static void update() {
    GetLinkTable().music.Update();
    GetLinkTable().sound.Update();
  }

  // One frame's worth of sound, then the frame's updates.
  std::vector<float> frame() {
    std::vector<float> mix = render(kFrameFrames);
    update();
    return mix;
  }

  // Takes the error cell's code and clears it.
  int error() {
    const int e = errorCell;
    errorCell = 0;
    return e;
  }

  // Writes a wave file into the test's folder and returns its path.
  std::string waveFile(const std::string& name, const media::Bytes& bytes) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(media::writeBytes(path, bytes));
    return path;
  }

  media::TempDir dir;
  std::string savedTmp;
  int errorCell = 0;
};

}  // namespace vexlor::testing
