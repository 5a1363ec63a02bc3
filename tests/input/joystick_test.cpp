// Controller commands without a controller: what every build answers, a headless-only
// one (which has no controllers at all) included. sdl_joystick_test.cpp drives them with
// virtual controllers.
#include "tests/input/joystick_fixture.h"

namespace vexlor::testing {
namespace {

TEST_F(JoystickTest, WithoutAControllerEverythingReadsZero) {
  startEngine();
  expectZeroState();
  EXPECT_EQ(JoystickHatAngle(4), -1);
  EXPECT_EQ(JoystickHatAngle(-1), -1);
  EXPECT_EQ(controlDevice(), "");
  EXPECT_EQ(errorCell, 0);
  SetControlDevice("Anything");
  EXPECT_EQ(errorCell, 4001);
}

}  // namespace
}  // namespace vexlor::testing
