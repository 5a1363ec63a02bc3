#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/input.h"
#include "platform/os/window.h"

namespace vexlor::platform::input {
namespace {

// The window procedure feeds the devices, so sent focus changes reach them as well as
// queued ones.
std::intptr_t observingProc(os::WindowHandle w, std::uint32_t m, std::uintptr_t wp,
                            std::intptr_t lp) {
  observe(os::Message{w, m, wp, lp, 0});
  return os::defWindowProc(w, m, wp, lp);
}

class DevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearWindows();
    reset();
    os::registerClass(os::WindowClass{"InputTest", observingProc, 0, 0});
    window = makeWindow();
    ASSERT_EQ(open(), Fault::None);
    ASSERT_EQ(openDevice(Device::Keyboard, window), Fault::None);
    ASSERT_EQ(openDevice(Device::Mouse, window), Fault::None);
    ASSERT_TRUE(acquire(Device::Keyboard));
    ASSERT_TRUE(acquire(Device::Mouse));
  }
  void TearDown() override {
    reset();
    clearWindows();
    os::unregisterClass("InputTest");
  }

  static void clearWindows() {
    for (os::WindowHandle w : os::topLevelWindows()) os::destroyWindow(w);
    pump();
  }
  static os::WindowHandle makeWindow(int x = 100, int y = 50) {
    const os::WindowHandle w = os::createWindow("InputTest", "Input", os::style::kOverlappedWindow,
                                                x, y, 640, 480, 0);
    os::showWindow(w, os::show::kNormal);
    return w;
  }
  static void pump() {
    os::Message m;
    while (os::peekMessage(m)) {
      os::translateMessage(m);
      os::dispatchMessage(m);
    }
  }
  static int heldCount(const std::uint8_t (&keys)[kKeyCount]) {
    int n = 0;
    for (std::uint8_t k : keys) n += k != 0;
    return n;
  }

  os::WindowHandle window = 0;
};

TEST_F(DevicesTest, KeyMessagesFillTheTableByScanCode) {
  struct Case {
    std::uint16_t vk;
    int index;
  };
  const Case cases[] = {
      {os::vk::kUp, 200},          {os::vk::kNumpad0 + 8, 72},  // the numpad twin of Up
      {os::vk::kRightControl, 157}, {os::vk::kLeftControl, 29},
      {os::vk::kRightShift, 54},    {os::vk::kRightMenu, 184},  // a system key
      {os::vk::kA, 30},             {os::vk::kPause, 197},
  };
  std::uint8_t keys[kKeyCount];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    os::headless::keyDown(c.vk, window);
    pump();
    ASSERT_TRUE(readKeyboard(keys));
    EXPECT_EQ(keys[c.index], kHeld);
    EXPECT_EQ(heldCount(keys), 1);
    os::headless::keyUp(c.vk, window);
    pump();
    ASSERT_TRUE(readKeyboard(keys));
    EXPECT_EQ(heldCount(keys), 0);
  }

  // Keys typed into another window are not ours.
  const os::WindowHandle other = makeWindow(300, 300);
  os::setForegroundWindow(window);
  ASSERT_TRUE(acquire(Device::Keyboard));
  os::headless::keyDown(os::vk::kA, other);
  pump();
  ASSERT_TRUE(readKeyboard(keys));
  EXPECT_EQ(heldCount(keys), 0);
}

TEST_F(DevicesTest, LosingTheFocusForgetsKeysAndNeedsAcquiring) {
  std::uint8_t keys[kKeyCount];
  os::headless::keyDown(os::vk::kA, window);
  os::headless::mouseButton(0, true, window);
  pump();
  ASSERT_TRUE(readKeyboard(keys));
  ASSERT_EQ(keys[30], kHeld);

  const os::WindowHandle other = makeWindow(300, 300);  // takes the focus
  EXPECT_FALSE(readKeyboard(keys));
  EXPECT_FALSE(acquire(Device::Keyboard));  // not while another window has the focus
  MouseState mouse;
  EXPECT_FALSE(readMouse(mouse));

  os::setForegroundWindow(window);
  EXPECT_FALSE(readKeyboard(keys));  // lost until taken again
  ASSERT_TRUE(acquire(Device::Keyboard));
  ASSERT_TRUE(readKeyboard(keys));
  EXPECT_EQ(heldCount(keys), 0);  // A came up somewhere else: it must not stay held
  ASSERT_TRUE(acquire(Device::Mouse));
  ASSERT_TRUE(readMouse(mouse));
  EXPECT_EQ(mouse.buttons[0], 0);

  // A queued kill-focus (the sdl backend posts its focus changes) counts the same.
  os::headless::keyDown(os::vk::kA + 18, window);
  pump();
  observe(os::Message{window, os::msg::kKillFocus, other, 0, 0});
  EXPECT_FALSE(readKeyboard(keys));
  ASSERT_TRUE(acquire(Device::Keyboard));
  ASSERT_TRUE(readKeyboard(keys));
  EXPECT_EQ(heldCount(keys), 0);
  os::destroyWindow(other);
}

TEST_F(DevicesTest, MouseReportsMotionWheelAndButtonsSinceTheLastRead) {
  MouseState m;
  os::headless::mouseMove(10, 20, window);
  pump();
  ASSERT_TRUE(readMouse(m));  // from wherever the pointer was before

  os::headless::mouseMove(15, 17, window);
  os::headless::mouseMove(25, 27, window);
  os::headless::mouseWheel(2, window);
  os::headless::mouseWheel(-3, window);
  os::headless::mouseButton(1, true, window);
  os::headless::mouseButton(2, true, window);
  pump();
  ASSERT_TRUE(readMouse(m));
  EXPECT_EQ(m.x, 15);
  EXPECT_EQ(m.y, 7);
  EXPECT_EQ(m.z, -120);
  EXPECT_EQ(m.buttons[0], 0);
  EXPECT_EQ(m.buttons[1], kHeld);
  EXPECT_EQ(m.buttons[2], kHeld);

  ASSERT_TRUE(readMouse(m));  // motion is taken by a read; buttons stay until released
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.z, 0);
  EXPECT_EQ(m.buttons[1], kHeld);

  // Motion is counted on the screen: a window moved under a still pointer is no motion.
  os::moveWindow(window, 150, 50, 640, 480, false);
  os::headless::mouseMove(-25, 27, window);
  pump();
  ASSERT_TRUE(readMouse(m));
  EXPECT_EQ(m.x, 0);
  EXPECT_EQ(m.y, 0);
}

TEST_F(DevicesTest, AWarpIsNoMotion) {
  MouseState m;
  os::headless::mouseMove(10, 10, window);
  pump();
  readMouse(m);
  warpPointer(500, 400);
  int x = 0, y = 0;
  os::cursorPosition(x, y);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 400);
  // The move that follows the warp arrives at the warped spot; then a real move.
  const os::Rect outer = os::windowRect(window);
  os::headless::mouseMove(500 - outer.left - 8, 400 - outer.top - 30, window);
  os::headless::mouseMove(500 - outer.left - 8 + 4, 400 - outer.top - 30, window);
  pump();
  ASSERT_TRUE(readMouse(m));
  EXPECT_EQ(m.x, 4);
  EXPECT_EQ(m.y, 0);
}

TEST_F(DevicesTest, InjectedFaultsHitOnceAndBadWindowsAreRefused) {
  EXPECT_EQ(openDevice(Device::Keyboard, 0), Fault::BadWindow);
  EXPECT_FALSE(isDeviceOpen(Device::Keyboard));
  injectFault(Device::Mouse, Fault::BadFormat);
  EXPECT_EQ(openDevice(Device::Mouse, window), Fault::BadFormat);
  EXPECT_EQ(openDevice(Device::Mouse, window), Fault::None);
  close();
  injectFault(Device::Keyboard, Fault::NoContext);
  EXPECT_EQ(open(), Fault::NoContext);
  EXPECT_EQ(openDevice(Device::Keyboard, window), Fault::NoContext);
  EXPECT_EQ(open(), Fault::None);
}

}  // namespace
}  // namespace vexlor::platform::input
