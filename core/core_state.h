// The core's own variables: start-up, the window procedure, the pump and the frame
// cycle share them. One record, owned by the core.
#pragma once

#include <cstdint>

#include "platform/os/window.h"

namespace vexlor {

struct CoreState {
  int screenWidth = 0;
  int screenHeight = 0;
  platform::os::IconHandle icon = 0;
  platform::os::CursorHandle arrowCursor = 0;
  platform::os::CursorHandle hourglassCursor = 0;
  platform::os::CursorHandle pointerCursors[32] = {};
  platform::os::CursorHandle currentCursor = 0;
  platform::os::CursorHandle previousCursor = 0;
  bool ownsArrowCursor = false;      // loaded from a file (so ours to destroy)
  bool ownsHourglassCursor = false;

  bool displayActive = false;
  bool frameCycleEnabled = false;
  bool quitLatched = false;
  int quitRequested = 0;
  bool sleepAfterPump = false;

  std::uint16_t lastKeyCode = 0;
  unsigned char lastCharacter = 0;
  int entryLength = 0;
  int entryCapacity = 0;
  int* escapeCell = nullptr;

  bool systemColorsSaved = false;

  // Frame cycle (see frame_cycle.cpp).
  bool automaticRefresh = true;
  bool presentEnabled = true;
  bool presentFirst = true;
  bool spritesBehind3D = false;
  std::uint32_t cameraMask = 0xFFFFFFFFu;
  std::uint32_t frameInterval = 0;
  std::uint32_t skipInterval = 0;
  std::uint32_t lastFrameTime = 0;
  bool frameBegun = false;
};

CoreState& coreState();
// Back to the state of a fresh process (tests run several engines in one process).
void resetCoreState();

// The console installs its print routine as CoreData's PrintText entry.
void setConsolePrintEntry(void (*print)(const char* text, bool newline));

// The frame cycle and the per-frame media update (music, sound, animation).
void RunFrameCycle();
void RunMediaUpdate();

}  // namespace vexlor
