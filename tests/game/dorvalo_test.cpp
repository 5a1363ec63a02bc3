#include <functional>
#include <vector>

#include "game/dorvalo.h"
#include "platform/gpu/resources.h"
#include "tests/core/engine_fixture.h"
#include "vexlor.h"

namespace vexlor::testing {
namespace {

std::function<void(int)> gOnPass;
int gPass = 0;

class DorvaloTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GetLinkTable().music.Update = [] {
      if (gOnPass) gOnPass(++gPass);
    };
    ASSERT_EQ(start(), 0);
    gPass = 0;
  }
  void TearDown() override {
    gOnPass = nullptr;
    EngineTest::TearDown();
  }
  std::uint32_t pixel(int x, int y) {
    platform::gpu::Surface* back = GetCoreData()->backBuffer;
    platform::gpu::LockedRect lr;
    if (back->lockRect(lr, nullptr, 0) != platform::gpu::kOk) return 0;
    const std::uint32_t p =
        static_cast<const std::uint32_t*>(lr.bits)[y * (lr.pitch / 4) + x] & 0xFFFFFF;
    back->unlockRect();
    return p;
  }
};

TEST_F(DorvaloTest, PlaysARoundAndWaitsForAKeyAfterTheAnswer) {
  bool released = false;
  gOnPass = [&](int pass) {
    if (pass == 5) os::headless::keyDown('7', window());
    if (pass == 6) {
      // Return goes down and stays held: the game must wait for its release.
      os::headless::typeText("7", window());
      os::headless::keyDown(os::vk::kReturn, window());
    }
    if (pass == 60) {
      os::headless::keyUp(os::vk::kReturn, window());
      released = true;
    }
    if (pass == 90) os::headless::keyDown(os::vk::kSpace, window());
  };
  EXPECT_EQ(dorvalo::playGame(), 0);
  EXPECT_TRUE(released);
  EXPECT_GE(gPass, 90);
  EXPECT_EQ(os::windowText(window()), "Dorvalo");

  EXPECT_EQ(pixel(5, 470), 0x00FF00u);    // the green screen
  EXPECT_EQ(pixel(230, 120), 0xFF0000u);  // red door
  EXPECT_EQ(pixel(330, 120), 0x0000FFu);  // blue door
  EXPECT_EQ(pixel(430, 120), 0x000000u);  // black door
  EXPECT_EQ(pixel(274, 199), 0xFF0000u);  // the door's last pixel
  EXPECT_EQ(pixel(275, 199), 0x00FF00u);
  EXPECT_EQ(pixel(215, 150), 0xFFFFFFu);  // the knob's rim
  EXPECT_EQ(pixel(210, 150), 0xFF0000u);  // its inside stays the door's colour
  int prizeInk = 0;  // white text drawn from x = 319 on the line below the heading
  for (int y = 300; y < 316; ++y)
    for (int x = 319; x < 400; ++x) prizeInk += pixel(x, y) == 0xFFFFFFu;
  EXPECT_GT(prizeInk, 30);

  // The heading is centred on x = 319 at y = 275; the prompt sits at the top left with the
  // typed answer echoed on the line below it.
  auto inkIn = [&](int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += pixel(x, y) == 0xFFFFFFu;
    return n;
  };
  const int headingWidth = TextWidth("Dorvalo Random Door Prize:");
  const int headingLeft = 319 - headingWidth / 2;
  EXPECT_GT(inkIn(headingLeft, 275, headingLeft + 8, 291), 0);
  EXPECT_GT(inkIn(headingLeft + headingWidth - 16, 275, headingLeft + headingWidth, 291), 0);
  EXPECT_EQ(inkIn(headingLeft - 8, 275, headingLeft, 291), 0);
  EXPECT_EQ(inkIn(headingLeft + headingWidth, 275, headingLeft + headingWidth + 8, 291), 0);
  EXPECT_GT(inkIn(0, 0, 8, 16), 0);   // "E" of the prompt
  EXPECT_GT(inkIn(0, 16, 16, 32), 0);  // the echoed "77"
  EXPECT_EQ(inkIn(16, 16, 640, 32), 0);
}

// Plays a round whose clock stands still at `now` and returns the prize line's pixels.
std::vector<std::uint32_t> prizeAt(std::uint32_t now,
                                   const std::function<std::uint32_t(int, int)>& pixel) {
  static std::uint32_t frozen;
  frozen = now;
  const WindowHandle w = GetCoreData()->mainWindow;
  gPass = 0;
  gOnPass = [w](int pass) {
    if (pass == 3) os::headless::typeText("1\n", w);
    if (pass == 40) os::headless::keyDown('X', w);
  };
  os::setClockOverride([] { return frozen; });
  dorvalo::playGame();
  os::setClockOverride(nullptr);
  gOnPass = nullptr;
  std::vector<std::uint32_t> line;
  for (int y = 300; y < 316; ++y)
    for (int x = 319; x < 560; ++x) line.push_back(pixel(x, y));
  return line;
}

TEST_F(DorvaloTest, TheSameMillisecondGivesTheSamePrize) {
  // Two seeds whose first draw differs modulo 3.
  auto draw = [](std::uint32_t seed) {
    Randomize(seed);
    return Rnd(2);
  };
  const std::uint32_t a = 5000;
  std::uint32_t b = a + 1;
  while (draw(b) == draw(a)) ++b;

  auto read = [this](int x, int y) { return pixel(x, y); };
  auto restart = [this] {
    resetEngine();
    GetLinkTable().music.Update = [] {
      if (gOnPass) gOnPass(++gPass);
    };
    ASSERT_EQ(start(), 0);
  };
  const auto first = prizeAt(a, read);
  restart();
  const auto other = prizeAt(b, read);
  restart();
  const auto again = prizeAt(a, read);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

TEST_F(DorvaloTest, EscapeDuringInputStillDrawsAPrizeAndReturns) {
  gOnPass = [&](int pass) {
    if (pass == 5) os::headless::keyDown(os::vk::kEscape, window());
  };
  // Escape is still held when the quit ends the key wait: its code comes back.
  EXPECT_EQ(dorvalo::playGame(), os::vk::kEscape);
  int prizeInk = 0;
  for (int y = 300; y < 316; ++y)
    for (int x = 319; x < 400; ++x) prizeInk += pixel(x, y) == 0xFFFFFFu;
  EXPECT_GT(prizeInk, 30);
}

}  // namespace
}  // namespace vexlor::testing
