// The input layer's one state record, shared by its source files. Not part of the
// interface: only platform/input includes it.
#pragma once

#include "platform/input/input.h"

namespace vexlor::platform::input::detail {

struct DeviceRecord {
  bool open = false;
  bool acquired = false;
  os::WindowHandle window = 0;
};

struct State {
  bool open = false;
  DeviceRecord keyboard, mouse;
  std::uint8_t keys[kKeyCount] = {};
  MouseState pending;             // motion gathered since the last read, buttons held now
  int pointerX = 0, pointerY = 0;  // last known pointer position, screen pixels
  bool contextFault = false;
  Fault deviceFault[2] = {Fault::None, Fault::None};
};

State& state();

}  // namespace vexlor::platform::input::detail
