// The input module's one state record and the device reads its commands share.
#pragma once

#include <cstdint>

#include "core/core_data.h"
#include "platform/input/input.h"

namespace vexlor::input {

struct InputState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  std::uint8_t keys[platform::input::kKeyCount] = {};  // the last keyboard read
  platform::input::MouseState mouse;                    // the last mouse read
  // Gathered by every mouse read; each move is emptied by its own command, the wheel
  // total only when CoreData is passed in again.
  std::int32_t moveX = 0, moveY = 0, moveZ = 0, wheelTotal = 0;
  // The main window's procedure runs through ours so the devices see its messages.
  platform::os::WindowHandle hookedWindow = 0;
  platform::os::WindowProc previousProc = nullptr;
};

InputState& inputState();

// Reads the keyboard into the state; on failure takes the keyboard again and leaves
// every key up for this call.
void readKeyboard();
bool keyHeld(int scanCode);
// Reads the mouse and gathers its movement; on failure takes the mouse again and tries
// once more, else clears the last read.
void readMouse();

}  // namespace vexlor::input
