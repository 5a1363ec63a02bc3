// What the controller command tests share: an engine whose input module reads the
// controllers, virtual controllers to plug in, and the readings of the zero state.
#pragma once

#include <string>
#include <vector>

#include "input/input_module.h"
#include "platform/input/controllers.h"
#include "platform/input/input.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/joystick.h"

namespace vexlor::testing {

namespace pin = platform::input;

// Each test attaches its virtual controllers before calling startEngine, so that start-up already
// sees them; the engine is torn down before the platform input state is reset.
class JoystickTest : public EngineTest {
 protected:
  void TearDown() override {
    EngineTest::TearDown();
    pin::reset();
  }

  // Describes a controller with 32 buttons and the given axes and hats (10 and 4 by default, the
  // counts expectZeroState checks) and plugs it in. A non-positive id fails the test but is still
  // returned.
  int attach(const std::string& name, bool force = false, int axes = 10, int hats = 4) {
    pin::VirtualControllerDesc d;
    d.name = name;
    d.axes = axes;
    d.buttons = 32;
    d.hats = hats;
    d.forceFeedback = force;
    const int id = pin::attachVirtualController(d);
    EXPECT_GT(id, 0) << name;
    return id;
  }

  void startEngine() {
    // The input link table is filled before start(), so the engine starts the input module that
    // reads the controllers.
    fillInputLink(GetLinkTable().input);
    ASSERT_EQ(start(), 0);
  }

  // Copies the chosen controller's name and frees the engine's string; a null answer reads
  // "<null>", so it stays distinct from an empty name.
  static std::string controlDevice() {
    char* name = ControlDevice(nullptr);
    std::string out = name ? name : "<null>";
    FreeString(name);
    return out;
  }
};

using Query = int (*)();

struct Reading {
  const char* name;
  Query query;
};

// Every reading that takes no argument, each with its name so a failing expectation says which
// one.
inline const Reading kReadings[] = {
    {"Up", JoystickUp},           {"Down", JoystickDown},         {"Left", JoystickLeft},
    {"Right", JoystickRight},     {"X", JoystickX},               {"Y", JoystickY},
    {"Z", JoystickZ},             {"TwistX", JoystickTwistX},     {"TwistY", JoystickTwistY},
    {"TwistZ", JoystickTwistZ},   {"SliderA", JoystickSliderA},   {"SliderB", JoystickSliderB},
    {"SliderC", JoystickSliderC}, {"SliderD", JoystickSliderD},   {"FireA", JoystickFireA},
    {"FireB", JoystickFireB},     {"FireC", JoystickFireC},       {"FireD", JoystickFireD},
    {"RawX", JoystickRawX},       {"RawY", JoystickRawY},         {"RawZ", JoystickRawZ},
};

// With no usable controller, every reading, hats 0 to 3 and buttons 0 to 31 all answer 0; a hat
// reads 0 here, while a centred hat on a real controller reads -1.
inline void expectZeroState() {
  for (const Reading& r : kReadings) EXPECT_EQ(r.query(), 0) << r.name;
  for (int hat = 0; hat < 4; ++hat) EXPECT_EQ(JoystickHatAngle(hat), 0) << hat;
  for (int button = 0; button < 32; ++button) EXPECT_EQ(JoystickFireX(button), 0) << button;
}

}  // namespace vexlor::testing
