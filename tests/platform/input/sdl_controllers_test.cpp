// The controller layer on its own: default ranges, unplugging, and the SDL form of the
// force effects a real haptic device receives.
#include <gtest/gtest.h>

#include "platform/input/controllers.h"
#include "platform/input/controllers_state.h"
#include "platform/input/input.h"

namespace vexlor::platform::input {
namespace {

class ControllersTest : public ::testing::Test {
 protected:
  // reset() runs after each test however it ended, including when an ASSERT stopped it early.
  void TearDown() override { reset(); }
};

TEST_F(ControllersTest, AxesSpanTheirRangeAndAnUnpluggedControllerCloses) {
  VirtualControllerDesc d;
  d.name = "Layer Pad";
  d.axes = 11;  // the eleventh is beyond what the state holds
  d.hats = 5;
  // A positive handle means the controller was attached. The same handle later moves its axes and
  // detaches it.
  const int pad = attachVirtualController(d);
  ASSERT_GT(pad, 0);
  const std::vector<ControllerInfo> list = listControllers();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Layer Pad");
  EXPECT_FALSE(list[0].forceFeedback);
  ASSERT_TRUE(openController(0));
  EXPECT_FALSE(controllerHasForceFeedback());

  struct Case {
    int value;
    int low, high;
    std::int32_t expected;
  };
  // Each expected value is low + (value + 32768) * (high - low) / 65535, rounded to nearest. For
  // -16384 onto -1000..1000 that is -1000 + 500.008, so -500. For -1 it is -0.015, so 0 rather
  // than -1.
  const Case cases[] = {{-32768, 0, 65535, 0},      {0, 0, 65535, 32768},
                        {32767, 0, 65535, 65535},   {-32768, -1000, 1000, -1000},
                        {0, -1000, 1000, 0},        {32767, -1000, 1000, 1000},
                        {-1, -1000, 1000, 0},       {-16384, -1000, 1000, -500},
                        {32767, 100, 200, 200},     {-32768, 100, 200, 100}};
  for (const Case& c : cases) {
    // Virtual axis 7 is read back in s.slider[1], the axis SliderB names. The range is set before
    // the axis moves, so each read uses that case's range.
    setAxisRange(Axis::SliderB, c.low, c.high);
    ASSERT_TRUE(setVirtualAxis(pad, 7, c.value));
    ControllerState s;
    ASSERT_EQ(readController(s), ReadResult::Ok);
    EXPECT_EQ(s.slider[1], c.expected) << c.value << " onto " << c.low << ".." << c.high;
  }
  setAxisRange(Axis::X, 5, 5);  // an empty range is refused
  ControllerState s;
  ASSERT_EQ(readController(s), ReadResult::Ok);
  // X was never moved, and 32768 is what raw 0 gives on 0..65535. So the refused 5..5 left X's
  // range as it was.
  EXPECT_EQ(s.x, 32768);
  for (int hat = 0; hat < kControllerHats; ++hat) EXPECT_EQ(s.pov[hat], kPovCentred);

  ASSERT_TRUE(detachVirtualController(pad));
  s.x = 7;
  // The first read after unplugging reports Gone and leaves s untouched. It also closes the
  // controller, so the next read is NotOpen.
  EXPECT_EQ(readController(s), ReadResult::Gone);
  EXPECT_EQ(s.x, 7);
  EXPECT_FALSE(controllerOpen());
  EXPECT_EQ(readController(s), ReadResult::NotOpen);
  EXPECT_TRUE(listControllers().empty());
}

TEST(ForceEffectTest, SdlFormKeepsDirectionLevelAndDuration) {
  const unsigned everything = SDL_HAPTIC_CONSTANT | SDL_HAPTIC_SINE | SDL_HAPTIC_TRIANGLE |
                              SDL_HAPTIC_DAMPER;
  ForceEffect up;
  up.direction[0] = 18000;
  // Magnitude runs to 10000 and maps onto 32767 with rounding: 4000 gives 13106.8, so 13107.
  // Durations go from microseconds to milliseconds.
  up.magnitude = 4000;
  up.durationUs = 100000;
  SDL_HapticEffect s = detail::toSdlEffect(up, everything);
  EXPECT_EQ(s.type, SDL_HAPTIC_CONSTANT);
  EXPECT_EQ(s.constant.direction.type, SDL_HAPTIC_POLAR);
  EXPECT_EQ(s.constant.direction.dir[0], 18000);
  EXPECT_EQ(s.constant.level, 13107);  // 40 % of 32767
  EXPECT_EQ(s.constant.length, 100u);

  struct Direction {
    int given, sent;
  };
  // Polar directions wrap by 36000 into 0..35999, so -9000 becomes 27000. A magnitude of -10000
  // keeps its sign at full level.
  for (const Direction d : {Direction{36000, 0}, Direction{-9000, 27000}, Direction{0, 0}}) {
    ForceEffect e;
    e.direction[0] = d.given;
    e.magnitude = -10000;
    e.durationUs = kInfiniteDuration;
    s = detail::toSdlEffect(e, everything);
    EXPECT_EQ(s.constant.direction.dir[0], d.sent) << d.given;
    EXPECT_EQ(s.constant.level, -32767);
    EXPECT_EQ(s.constant.length, SDL_HAPTIC_INFINITY);
  }

  ForceEffect pulse;
  pulse.kind = EffectKind::Periodic;
  pulse.magnitude = 10000;
  pulse.periodUs = 50000;
  pulse.durationUs = 1550000;
  s = detail::toSdlEffect(pulse, everything);
  EXPECT_EQ(s.type, SDL_HAPTIC_SINE);
  EXPECT_EQ(s.periodic.period, 50);
  EXPECT_EQ(s.periodic.magnitude, 32767);
  EXPECT_EQ(s.periodic.length, 1550u);
  // A device without sine waves gets the next wave it has.
  s = detail::toSdlEffect(pulse, SDL_HAPTIC_TRIANGLE | SDL_HAPTIC_SAWTOOTHUP);
  // With both triangle and sawtooth-up offered, triangle is the one chosen.
  EXPECT_EQ(s.type, SDL_HAPTIC_TRIANGLE);

  ForceEffect drag;
  drag.kind = EffectKind::Damper;
  drag.cartesian = true;
  drag.direction[0] = -1;
  drag.direction[1] = -1;
  drag.positiveCoefficient = 5000;
  drag.positiveSaturation = 10000;
  drag.durationUs = 550000;
  s = detail::toSdlEffect(drag, everything);
  EXPECT_EQ(s.type, SDL_HAPTIC_DAMPER);
  EXPECT_EQ(s.condition.direction.type, SDL_HAPTIC_CARTESIAN);
  EXPECT_EQ(s.condition.direction.dir[0], -1);
  EXPECT_EQ(s.condition.direction.dir[1], -1);
  // Coefficient 5000 of 10000 becomes 16384 (16383.5 rounded), and full saturation becomes 65535.
  // Both axes get the same values. The negative side, never set, stays 0.
  for (int axis = 0; axis < 2; ++axis) {
    EXPECT_EQ(s.condition.right_coeff[axis], 16384);
    EXPECT_EQ(s.condition.right_sat[axis], 65535);
    EXPECT_EQ(s.condition.left_coeff[axis], 0);
    EXPECT_EQ(s.condition.left_sat[axis], 0);
  }
  EXPECT_EQ(s.condition.length, 550u);

  // What the device cannot play has no type, so it is never sent.
  EXPECT_EQ(detail::toSdlEffect(up, SDL_HAPTIC_SINE).type, 0);
  // A periodic or damper effect does not fall back to a constant force, even when that is all the
  // device offers.
  EXPECT_EQ(detail::toSdlEffect(pulse, SDL_HAPTIC_CONSTANT).type, 0);
  EXPECT_EQ(detail::toSdlEffect(drag, SDL_HAPTIC_CONSTANT).type, 0);
}

}  // namespace
}  // namespace vexlor::platform::input
