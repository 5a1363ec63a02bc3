// Shared fixture for the window-layer tests: a clean headless layer per test and a
// window procedure that records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/os/internal.h"
#include "platform/os/window.h"

namespace vexlor::platform::os::testing {

inline std::vector<Message>& received() {
  static std::vector<Message> log;
  return log;
}

inline std::intptr_t recordingProc(WindowHandle w, std::uint32_t m, std::uintptr_t wp,
                                   std::intptr_t lp) {
  received().push_back(Message{w, m, wp, lp, 0});
  return defWindowProc(w, m, wp, lp);
}

inline std::vector<std::uint32_t> receivedKinds() {
  std::vector<std::uint32_t> out;
  for (const Message& m : received()) out.push_back(m.message);
  return out;
}

// Resets everything a test may have changed, so tests stay independent.
inline void resetLayer() {
  for (WindowHandle h : topLevelWindows()) destroyWindow(h);
  auto& s = detail::state();
  s.queue.clear();
  for (auto& [name, c] : std::map(s.classes)) unregisterClass(name);
  for (bool& k : s.keyDown) k = false;
  s.capsLock = false;
  s.shiftTaken = s.controlTaken = s.altTaken = s.capsTaken = false;
  s.mouseButtons = 0;
  s.screenWidth = 1920;
  s.screenHeight = 1080;
  s.workAreaSet = false;
  s.messageBoxAnswer = mb::kIdOk;
  s.messageBoxLog.clear();
  s.terminalModeSet = true;
  s.terminalMode = false;
  s.terminalClosed = false;
  s.cursorCount = 0;
  setCursor(0);
  setClockOverride(nullptr);
  setVirtualClock(false);
  s.terminalHeld = false;
  s.scriptTaken = true;  // no script unless a test gives one
  s.scriptFailed = false;
  s.script.clear();
  s.scriptNext = 0;
  s.scriptTyping = {};
  s.scriptTyped.clear();
  s.scriptTypedNext = 0;
  received().clear();
}

class OsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetLayer();
    ASSERT_TRUE(registerClass(WindowClass{"TestClass", recordingProc, 0, 0}));
  }
  void TearDown() override { resetLayer(); }

  WindowHandle makeWindow(std::uint32_t s = style::kOverlappedWindow, int w = 640, int h = 480,
                          const std::string& title = "Test") {
    return createWindow("TestClass", title, s, 100, 50, w, h, 0);
  }
  // Takes every queued message without dispatching.
  std::vector<Message> drain() {
    std::vector<Message> out;
    Message m;
    while (peekMessage(m)) out.push_back(m);
    return out;
  }
};

}  // namespace vexlor::platform::os::testing
