// A fresh engine per test on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include "core/core_data.h"
#include "core/core_state.h"
#include "platform/os/window.h"
#include "vexlor/core.h"

namespace vexlor::testing {

namespace os = platform::os;

// Empties the message queue (a quit left by an earlier test included).
inline void drainQueue() {
  os::Message m;
  while (os::peekMessage(m, true)) {
  }
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::headless::setScreenSize(1920, 1080);
    resetEngine();
  }
  void TearDown() override { resetEngine(); }

  // Forgets every window and module of an earlier engine, then fills CoreData afresh.
  void resetEngine() {
    if (CoreData* cd = GetCoreData(); cd->mainWindow) {
      const os::WindowHandle w = cd->mainWindow;
      CloseEngine();
      os::setWindowProc(w, os::defWindowProc);
      os::destroyWindow(w);
    }
    for (os::WindowHandle w : os::topLevelWindows()) {
      os::setWindowProc(w, os::defWindowProc);
      os::destroyWindow(w);
    }
    drainQueue();
    resetCoreState();
    FillCoreData();
    errorCell = 0;
    SetErrorHandler(&errorCell);
    os::headless::clearMessageBoxLog();
  }

  int start(int mode = 1, int width = 640, int height = 480, const char* title = "") {
    return StartEngine(mode, width, height, 32, 0, title);
  }

  os::WindowHandle window() const { return GetCoreData()->mainWindow; }

  int errorCell = 0;
};

}  // namespace vexlor::testing
