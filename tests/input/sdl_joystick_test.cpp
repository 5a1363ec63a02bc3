// Controllers through the engine's commands, driven by virtual controllers: readings,
// choosing by name and index, the result list, unplugging, and force feedback against
// the recording haptic device. Virtual controllers are SDL's, so a headless-only build
// leaves these out.
#include <string>
#include <vector>

#include "tests/input/joystick_fixture.h"

namespace vexlor::testing {
namespace {

// The pad is plugged in before start-up, so it is the controller chosen.
TEST_F(JoystickTest, EveryAxisHatAndButtonReadsWithItsRangeAndScale) {
  const int pad = attach("Arcade Stick");
  startEngine();  // the first controller is chosen at start-up
  EXPECT_EQ(controlDevice(), "Arcade Stick");

  struct AxisCase {
    int axis;
    int value;
    Query query;
    int expected;
  };
  // x, y and z scale -32768..32767 onto -1000..1000 (16384 gives 500); the others add 32768, so
  // -100 gives 32668 and 100 gives 32868.
  const AxisCase axes[] = {
      // x, y and z run -1000..1000; the rest keep 0..65535.
      {0, -32768, JoystickX, -1000}, {0, 32767, JoystickX, 1000}, {0, 16384, JoystickX, 500},
      {1, -32768, JoystickY, -1000}, {1, 0, JoystickY, 0},        {2, 32767, JoystickZ, 1000},
      {3, -32768, JoystickTwistX, 0}, {3, 0, JoystickTwistX, 32768},
      {4, 32767, JoystickTwistY, 65535}, {5, 100, JoystickTwistZ, 32868},
      {6, -32768, JoystickSliderA, 0}, {7, 32767, JoystickSliderB, 65535},
      {8, 0, JoystickSliderC, 32768},  {9, -100, JoystickSliderD, 32668},
  };
  for (const AxisCase& c : axes) {
    ASSERT_TRUE(pin::setVirtualAxis(pad, c.axis, c.value));
    EXPECT_EQ(c.query(), c.expected) << "axis " << c.axis << " at " << c.value;
  }

  struct Direction {
    int x, y;
    int up, down, left, right;
  };
  // Negative y is up. The last case is off centre on both axes at once, so down and left are both
  // held.
  const Direction directions[] = {{0, -32768, 1, 0, 0, 0}, {0, 32767, 0, 1, 0, 0},
                                  {-32768, 0, 0, 0, 1, 0}, {32767, 0, 0, 0, 0, 1},
                                  {0, 0, 0, 0, 0, 0},      {-20000, 20000, 0, 1, 1, 0}};
  for (const Direction& d : directions) {
    pin::setVirtualAxis(pad, 0, d.x);
    pin::setVirtualAxis(pad, 1, d.y);
    EXPECT_EQ(JoystickUp(), d.up) << d.x << "," << d.y;
    EXPECT_EQ(JoystickDown(), d.down) << d.x << "," << d.y;
    EXPECT_EQ(JoystickLeft(), d.left) << d.x << "," << d.y;
    EXPECT_EQ(JoystickRight(), d.right) << d.x << "," << d.y;
  }

  struct HatCase {
    std::uint8_t bits;
    int angle;
  };
  // The angle is in hundredths of a degree, clockwise from up; no bits set (centred) reads -1.
  const HatCase hats[] = {{pin::kHatUp, 0},
                          {pin::kHatUp | pin::kHatRight, 4500},
                          {pin::kHatRight, 9000},
                          {pin::kHatDown | pin::kHatRight, 13500},
                          {pin::kHatDown, 18000},
                          {pin::kHatDown | pin::kHatLeft, 22500},
                          {pin::kHatLeft, 27000},
                          {pin::kHatUp | pin::kHatLeft, 31500},
                          {0, -1}};
  for (int hat = 0; hat < 4; ++hat) {
    for (const HatCase& c : hats) {
      ASSERT_TRUE(pin::setVirtualHat(pad, hat, c.bits));
      EXPECT_EQ(JoystickHatAngle(hat), c.angle) << "hat " << hat << " bits " << int(c.bits);
    }
  }
  EXPECT_EQ(JoystickHatAngle(4), -1);

  const Query fire[] = {JoystickFireA, JoystickFireB, JoystickFireC, JoystickFireD};
  // Each button is held alone; buttons 0 to 3 also answer FireA to FireD.
  for (int button = 0; button < 32; ++button) {
    ASSERT_TRUE(pin::setVirtualButton(pad, button, true));
    for (int other = 0; other < 32; ++other)
      ASSERT_EQ(JoystickFireX(other), other == button ? 1 : 0) << button << " held, " << other;
    for (int f = 0; f < 4; ++f) EXPECT_EQ(fire[f](), f == button ? 1 : 0) << button;
    pin::setVirtualButton(pad, button, false);
  }
  // Even with button 31 held, indexes 32 and -1 lie outside the range and read 0.
  pin::setVirtualButton(pad, 31, true);
  EXPECT_EQ(JoystickFireX(31), 1);
  EXPECT_EQ(JoystickFireX(32), 0);
  EXPECT_EQ(JoystickFireX(-1), 0);
}

TEST_F(JoystickTest, UnpluggingGivesTheZeroStateUntilChosenAgain) {
  const int pad = attach("Pad");
  startEngine();
  pin::setVirtualAxis(pad, 0, 32767);
  pin::setVirtualButton(pad, 0, true);
  pin::setVirtualHat(pad, 0, pin::kHatRight);
  ASSERT_EQ(JoystickX(), 1000);
  ASSERT_EQ(JoystickFireA(), 1);

  ASSERT_TRUE(pin::detachVirtualController(pad));
  expectZeroState();

  // Plugged in again, it is found by choosing it.
  const int again = attach("Pad");
  pin::setVirtualAxis(again, 0, -32768);
  EXPECT_EQ(JoystickX(), 0);
  SetControlDevice("Pad");
  EXPECT_EQ(errorCell, 0);
  EXPECT_EQ(JoystickX(), -1000);
}

// Pads are attached in the order A, B, A, B, with x readings of -1000, -500, 500 and 1000.
TEST_F(JoystickTest, ChoosingCountsTheIndexAmongControllersOfThatName) {
  // Each controller's x axis tells them apart.
  const int pads[] = {attach("Pad A"), attach("Pad B"), attach("Pad A"), attach("Pad B")};
  const int xs[] = {-32768, -16384, 16384, 32767};
  for (int i = 0; i < 4; ++i) pin::setVirtualAxis(pads[i], 0, xs[i]);
  startEngine();
  EXPECT_EQ(JoystickX(), -1000);  // the first one

  struct Case {
    const char* name;
    int index;
    int x;               // 0: none matches (4001, nothing chosen)
    const char* chosen;  // ControlDevice afterwards
  };
  // Traced against the attach order: ("Pad B", 1) is the second Pad B, whose x is 1000; (null, 3)
  // and ("", 2) count over every controller, giving the fourth (1000) and the third (500); ("Pad
  // B", 2) finds no third Pad B, so "Pad A" from the case before stays as the name; "pad a" fails,
  // because names are matched with case.
  const Case cases[] = {{"Pad B", 0, -500, "Pad B"}, {"Pad B", 1, 1000, "Pad B"},
                        {"Pad A", 1, 500, "Pad A"},  {"Pad A", 0, -1000, "Pad A"},
                        {nullptr, 3, 1000, "Pad B"}, {"", 2, 500, "Pad A"},
                        {"Pad B", 2, 0, "Pad A"},    {"pad a", 0, 0, "Pad A"},
                        {"Pad C", 0, 0, "Pad A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name ? c.name : "null") + " " + std::to_string(c.index));
    errorCell = 0;
    // With index 0, the one-argument form is used, so both forms of the command are exercised.
    if (c.index == 0 && c.name)
      SetControlDevice(c.name);
    else
      SetControlDevice(c.name, c.index);
    EXPECT_EQ(errorCell, c.x != 0 ? 0 : 4001);
    EXPECT_EQ(JoystickX(), c.x);
    // A failed choice leaves no controller; the name of the last one chosen stays.
    EXPECT_EQ(controlDevice(), c.chosen);
  }
}

// The force wheel is attached second but chosen at start-up anyway.
TEST_F(JoystickTest, ForceFeedbackControllersAreChosenFirstAndListedWithAMark) {
  attach("Plain Pad");
  const int wheel = attach("Force Wheel", true);
  attach("Plain Pad");
  startEngine();
  EXPECT_EQ(controlDevice(), "Force Wheel");
  pin::setVirtualAxis(wheel, 0, 32767);
  EXPECT_EQ(JoystickX(), 1000);

  ListControlDevices();
  // Every controller is listed in attach order; values[0] is 1 only for the force-feedback one,
  // and values[1] is 0 throughout.
  const ResultListData& list = GetCoreData()->ResultList;
  ASSERT_EQ(list.count, 3);
  EXPECT_TRUE(list.filled);
  EXPECT_TRUE(list.hasValues);
  EXPECT_TRUE(list.hasStrings);
  const char* names[] = {"Plain Pad", "Force Wheel", "Plain Pad"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(list.items[i].text, names[i]);
    EXPECT_EQ(list.items[i].values[0], i == 1 ? 1 : 0) << i;
    EXPECT_EQ(list.items[i].values[1], 0);
  }
  // A second listing with fewer controllers reuses the list.
  pin::resetControllers();
  ListControlDevices();
  EXPECT_EQ(list.count, 0);
}

// ---- Force feedback -------------------------------------------------------------------

class ForceTest : public JoystickTest {
 protected:
  // The single AutoCenter-off call from start-up is checked and then cleared, so each test's log
  // holds only its own calls.
  void SetUp() override {
    JoystickTest::SetUp();
    wheel = attach("Force Wheel", true);
    startEngine();
    // Choosing the controller turned its own centring off.
    const std::vector<pin::HapticCall> log = pin::virtualHapticLog(wheel);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].op, pin::HapticCall::Op::AutoCenter);
    EXPECT_FALSE(log[0].on);
    pin::clearVirtualHapticLog(wheel);
  }

  // Returns the wheel's haptic calls so far and empties the log, so the next take sees only later
  // calls.
  std::vector<pin::HapticCall> takeLog() {
    std::vector<pin::HapticCall> log = pin::virtualHapticLog(wheel);
    pin::clearVirtualHapticLog(wheel);
    return log;
  }

  int wheel = 0;
};

// Direction is in hundredths of a degree: up is 18000, down 0, left 9000 and right 27000.
pin::ForceEffect constant(int direction, int magnitude, std::uint32_t durationUs) {
  pin::ForceEffect e;
  e.kind = pin::EffectKind::Constant;
  e.direction[0] = direction;
  e.magnitude = magnitude;
  e.durationUs = durationUs;
  return e;
}

pin::ForceEffect periodic(int magnitude, std::uint32_t periodUs, std::uint32_t durationUs) {
  pin::ForceEffect e;
  e.kind = pin::EffectKind::Periodic;
  e.magnitude = magnitude;
  e.periodUs = periodUs;
  e.durationUs = durationUs;
  return e;
}

// A damper uses a cartesian direction; saturation is fixed at 10000 and only the positive
// coefficient is set.
pin::ForceEffect damper(int dx, int dy, int coefficient, std::uint32_t durationUs) {
  pin::ForceEffect e;
  e.kind = pin::EffectKind::Damper;
  e.cartesian = true;
  e.direction[0] = dx;
  e.direction[1] = dy;
  e.positiveCoefficient = coefficient;
  e.positiveSaturation = 10000;
  e.durationUs = durationUs;
  return e;
}

constexpr std::uint32_t kForever = pin::kInfiniteDuration;

TEST_F(ForceTest, EachCommandPlaysItsEffect) {
  struct Case {
    const char* name;
    void (*command)();
    pin::ForceEffect effect;
  };
  // Magnitude is the percentage times 100, so 40 gives 4000. For the jolt and both pulses the
  // duration is the given milliseconds plus 50, in microseconds: ForceJolt(90, 250) gives 300000.
  // A delay of 0 plays forever, and an angle of 360 is kept as 36000.
  const Case cases[] = {
      {"up", [] { ForceUp(40); }, constant(18000, 4000, 100000)},
      {"down", [] { ForceDown(100); }, constant(0, 10000, 100000)},
      {"left", [] { ForceLeft(0); }, constant(9000, 0, 100000)},
      {"right", [] { ForceRight(55); }, constant(27000, 5500, 100000)},
      {"angle 1500", [] { ForceAngle(30, 45, 1500); }, constant(4500, 3000, 1050000)},
      {"angle 999", [] { ForceAngle(30, 360, 999); }, constant(36000, 3000, 50000)},
      {"angle forever", [] { ForceAngle(1, 0, 0); }, constant(0, 100, kForever)},
      {"fast pulse", [] { ForceFastPulse(20, 1500); }, periodic(2000, 50000, 1550000)},
      {"slow pulse", [] { ForceSlowPulse(70, 10); }, periodic(7000, 100000, 60000)},
      {"slow pulse forever", [] { ForceSlowPulse(70, 0); }, periodic(7000, 100000, kForever)},
      {"jolt", [] { ForceJolt(90, 250); }, constant(0, 9000, 300000)},
  };
  for (const Case& c : cases) {
    c.command();
    EXPECT_EQ(errorCell, 0) << c.name;
    const std::vector<pin::HapticCall> log = takeLog();
    ASSERT_EQ(log.size(), 2u) << c.name;
    // The first use of a command makes its effect; later ones change it.
    EXPECT_TRUE(log[0].op == pin::HapticCall::Op::Create ||
                log[0].op == pin::HapticCall::Op::Update) << c.name;
    EXPECT_EQ(log[0].params, c.effect) << c.name << ": direction " << log[0].params.direction[0]
                                       << " magnitude " << log[0].params.magnitude
                                       << " duration " << log[0].params.durationUs;
    // Every command plays what it made, the first jolt included.
    EXPECT_EQ(log[1].op, pin::HapticCall::Op::Start) << c.name;
    EXPECT_EQ(log[1].effect, log[0].effect) << c.name;
  }

  // The drag makes two dampers, in opposite cartesian directions, each started; 80 gives a
  // coefficient of 4000.
  ForceDrag(80, 500);
  const std::vector<pin::HapticCall> log = takeLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].params, damper(1, 1, 4000, 550000));
  EXPECT_EQ(log[1].op, pin::HapticCall::Op::Start);
  EXPECT_EQ(log[2].params, damper(-1, -1, 4000, 550000));
  EXPECT_EQ(log[3].op, pin::HapticCall::Op::Start);
}

// The second jolt updates the same effect id, and its duration becomes (200 + 50) * 1000.
TEST_F(ForceTest, ACommandAgainChangesItsEffectAndPlaysItFromTheStart) {
  ForceJolt(10, 100);
  const int id = takeLog()[0].effect;
  ForceJolt(20, 200);
  std::vector<pin::HapticCall> log = takeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].op, pin::HapticCall::Op::Update);
  EXPECT_EQ(log[0].effect, id);
  EXPECT_EQ(log[0].params, constant(0, 2000, 250000));
  EXPECT_EQ(log[1].op, pin::HapticCall::Op::Start);
  EXPECT_EQ(log[1].effect, id);

  // A device that cannot change the effect gets a new one.
  pin::failNextVirtualHapticUpdate(wheel);
  ForceJolt(30, 300);
  log = takeLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].op, pin::HapticCall::Op::Update);
  EXPECT_EQ(log[1].op, pin::HapticCall::Op::Release);
  EXPECT_EQ(log[1].effect, id);
  EXPECT_EQ(log[2].op, pin::HapticCall::Op::Create);
  EXPECT_EQ(log[2].params, constant(0, 3000, 350000));
  EXPECT_EQ(log[3].op, pin::HapticCall::Op::Start);
  EXPECT_EQ(log[3].effect, log[2].effect);
}

// ForceUp makes one effect and ForceDrag makes two, so three are created in all.
TEST_F(ForceTest, StopAllAutoCentreAndTearDown) {
  ForceUp(10);
  ForceDrag(10, 0);
  std::vector<int> made;
  for (const pin::HapticCall& c : takeLog())
    if (c.op == pin::HapticCall::Op::Create) made.push_back(c.effect);
  ASSERT_EQ(made.size(), 3u);

  ForceStopAll();
  std::vector<int> stopped;
  for (const pin::HapticCall& c : takeLog()) {
    EXPECT_EQ(c.op, pin::HapticCall::Op::Stop);
    stopped.push_back(c.effect);
  }
  // ForceStopAll stops every made effect, in the order they were created.
  EXPECT_EQ(stopped, made);

  ForceAutoCenterOn();
  ForceAutoCenterOff();
  std::vector<pin::HapticCall> log = takeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].op, pin::HapticCall::Op::AutoCenter);
  EXPECT_TRUE(log[0].on);
  EXPECT_FALSE(log[1].on);

  // Choosing another controller (or closing the engine) lets every effect go.
  SetControlDevice("Force Wheel");
  std::vector<int> released;
  for (const pin::HapticCall& c : takeLog())
    if (c.op == pin::HapticCall::Op::Release) released.push_back(c.effect);
  EXPECT_EQ(released, made);
}

TEST_F(ForceTest, ArgumentErrorsInOrderAndNothingPlays) {
  struct Case {
    const char* name;
    void (*command)();
    int error;
  };
  // Magnitude is checked first (4102), then angle (4104), then delay (4103); a failed check sends
  // nothing to the device.
  const Case cases[] = {
      {"up 101", [] { ForceUp(101); }, 4102},
      {"angle magnitude first", [] { ForceAngle(101, 361, -1); }, 4102},
      {"angle then angle", [] { ForceAngle(100, 361, -1); }, 4104},
      {"angle then delay", [] { ForceAngle(100, 360, -1); }, 4103},
      {"fast pulse", [] { ForceFastPulse(50, -5); }, 4103},
      {"slow pulse", [] { ForceSlowPulse(101, 5); }, 4102},
      {"jolt", [] { ForceJolt(1, -1); }, 4103},
      {"drag", [] { ForceDrag(200, 0); }, 4102},
  };
  for (const Case& c : cases) {
    errorCell = 0;
    c.command();
    EXPECT_EQ(errorCell, c.error) << c.name;
  }
  EXPECT_TRUE(takeLog().empty());
}

TEST_F(JoystickTest, ForceCommandsNeedAForceFeedbackController) {
  attach("Plain Pad");
  startEngine();
  // Every command gives 4101 on a controller without force feedback, even ForceUp(101), whose
  // magnitude is out of range, so the controller check comes before the argument checks.
  void (*commands[])() = {[] { ForceUp(101); }, [] { ForceDown(1); },    [] { ForceLeft(1); },
                          [] { ForceRight(1); }, [] { ForceAngle(1, 1, 1); },
                          [] { ForceFastPulse(1, 1); }, [] { ForceSlowPulse(1, 1); },
                          [] { ForceJolt(1, 1); }, [] { ForceDrag(1, 1); }, ForceStopAll,
                          ForceAutoCenterOn, ForceAutoCenterOff};
  for (auto command : commands) {
    errorCell = 0;
    command();
    EXPECT_EQ(errorCell, 4101);
  }
}

}  // namespace
}  // namespace vexlor::testing
