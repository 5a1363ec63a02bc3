/*
 * Drives RunFrameCycle against fake display, camera and object hooks that log each call, with a
 * fake clock in place of the system one. The log shows where the previous scene is ended and
 * presented relative to camera rendering, and how the camera mask, drawing behind 3D, frame rate
 * and manual refresh change that order.
 */
#include <string>
#include <vector>

#include "tests/core/engine_fixture.h"

namespace vexlor::testing {
namespace {

// Cleared in SetUp and after each warm-up cycle, so every expectation starts from an empty log.
std::vector<std::string> gLog;
// The fake clock reading; tests move it forward to decide whether a cycle is due.
std::uint32_t gNow = 1000;
std::uint32_t fakeClock() { return gNow; }

// Two cameras, 0 and 1, that log what the cycle asks of them.
int gCamera = 0;
// Each scene starts again at camera 0, and the log records whether the cycle asked cameras to skip
// their clear.
void startCameras(int skipClear) {
  gCamera = 0;
  gLog.push_back("start " + std::to_string(skipClear));
}
int cameraNumber() { return gCamera; }
// Returning 0 means another camera follows: camera 0 with prepareNext set moves on to camera 1,
// and any other case returns 1 and ends the loop.
int finishCamera(int prepareNext) {
  gLog.push_back("finish " + std::to_string(gCamera) + " " + std::to_string(prepareNext));
  if (gCamera == 0 && prepareNext) {
    gCamera = 1;
    return 0;
  }
  return 1;
}

class FrameCycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LinkTable& t = GetLinkTable();
    t.display.BeginScene = [] { gLog.push_back("begin"); };
    t.display.EndScene = [] { gLog.push_back("end"); };
    t.display.Present = [] { gLog.push_back("present"); };
    t.camera.StartCameraScene = startCameras;
    t.camera.GetRenderCameraNumber = cameraNumber;
    t.camera.FinishCameraScene = finishCamera;
    t.object.DrawOpaque = [] { gLog.push_back("draw " + std::to_string(gCamera)); };
    coreState().frameCycleEnabled = true;
    gNow = 1000;
    os::setClockOverride(fakeClock);
    gLog.clear();
  }
  // The clock override is removed before the engine is torn down, so teardown runs on the real
  // clock.
  void TearDown() override {
    os::setClockOverride(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(FrameCycleTest, PresentsThenRendersEveryCamera) {
  // The first cycle only begins a scene; later cycles end and present it before beginning the next
  // one.
  RunFrameCycle();  // first cycle: nothing to present yet
  gLog.clear();
  RunFrameCycle();
  const std::vector<std::string> expected = {"end",     "present",    "begin", "start 0", "draw 0",
                                             "finish 0 1", "draw 1", "finish 1 1"};
  EXPECT_EQ(gLog, expected);
}

TEST_F(FrameCycleTest, CameraMaskSelectsCameras) {
  RunFrameCycle();
  gLog.clear();
  SetCameraMask(0x00000001);
  RunFrameCycle();
  EXPECT_EQ(gLog, (std::vector<std::string>{"end", "present", "begin", "start 0", "draw 0",
                                            "finish 0 0"}));
  // Without bit 0 nothing is begun or presented and cameras skip their clear.
  gLog.clear();
  // Without bit 0 the scene is not ended or begun, camera 0 is finished undrawn, and only camera 1
  // draws.
  SetCameraMask(0xFFFFFFFE);
  RunFrameCycle();
  EXPECT_EQ(gLog, (std::vector<std::string>{"start 1", "finish 0 1", "draw 1", "finish 1 1"}));
}

TEST_F(FrameCycleTest, DrawingBehind3DPresentsAfterTheCameras) {
  RunFrameCycle();
  gLog.clear();
  SetDrawingBehind3D();
  SetCameraMask(0x00000001);
  RunFrameCycle();
  EXPECT_EQ(gLog, (std::vector<std::string>{"start 0", "draw 0", "finish 0 0", "end", "present",
                                            "begin"}));
  SetDrawingOver3D();
}

TEST_F(FrameCycleTest, FrameRateIntervals) {
  struct Case {
    int rate;
    std::uint32_t frame, skip;
  };
  // Positive rates fill frameInterval, a negative rate puts its size into skipInterval (-20 gives
  // 20), and 0 clears both.
  const Case cases[] = {{60, 15, 0}, {1000, 0, 0}, {-20, 0, 20}, {0, 0, 0}, {1, 900, 0}};
  for (const Case& c : cases) {
    SetFrameRate(c.rate);
    EXPECT_EQ(coreState().frameInterval, c.frame) << c.rate;
    EXPECT_EQ(coreState().skipInterval, c.skip) << c.rate;
  }
}

TEST_F(FrameCycleTest, SkipIntervalDropsEarlyCycles) {
  SetFrameRate(-20);
  RunFrameCycle();  // at 1000
  gLog.clear();
  // Only 10 ms have passed, under the 20 ms skip interval, so the cycle does nothing; 25 ms later
  // it runs.
  gNow = 1010;
  RunFrameCycle();
  EXPECT_TRUE(gLog.empty());
  gNow = 1025;
  RunFrameCycle();
  EXPECT_FALSE(gLog.empty());
  SetFrameRate(0);
}

TEST_F(FrameCycleTest, ManualRefreshShowsDrawingOneRefreshLate) {
  RunFrameCycle();
  SetManualRefresh();
  gLog.clear();
  RefreshScreen();  // ends the scene without presenting it
  EXPECT_EQ(gLog.front(), "end");
  EXPECT_NE(gLog[1], "present");
  gLog.clear();
  RefreshScreen();
  EXPECT_EQ(gLog[1], "present");
  SetAutoRefresh();
}

// With the cycle disabled nothing is drawn, but the clock reading is still stored as the last
// frame time.
TEST_F(FrameCycleTest, DisabledCycleOnlyPaces) {
  coreState().frameCycleEnabled = false;
  RunFrameCycle();
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(coreState().lastFrameTime, 1000u);
}

}  // namespace
}  // namespace vexlor::testing
