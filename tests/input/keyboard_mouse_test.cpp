#include <cstring>
#include <string>

#include "input/input_module.h"
#include "platform/input/input.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/input.h"

namespace vexlor::testing {
namespace {

namespace pin = platform::input;

class InputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fillInputLink(GetLinkTable().input);
    ASSERT_EQ(start(), 0);
    GetCoreData()->escapeKeyEnabled = 0;  // Escape is a key under test, not a way out
    // The window got the focus after the devices were set up: the first reads take them.
    ScanCode();
    MouseClick();
  }
  void TearDown() override {
    EngineTest::TearDown();
    os::unregisterClass("InputOther");
    pin::reset();
  }

  // Another application's window, in front of ours.
  static os::WindowHandle showOtherWindow() {
    os::registerClass(os::WindowClass{"InputOther", os::defWindowProc, 0, 0});
    const os::WindowHandle w =
        os::createWindow("InputOther", "Elsewhere", os::style::kOverlappedWindow, 0, 0, 200, 200, 0);
    os::showWindow(w, os::show::kNormal);  // takes the focus
    return w;
  }

  static void pump() { PumpMessages(); }
  void press(std::uint16_t vk) {
    os::headless::keyDown(vk, window());
    pump();
  }
  void release(std::uint16_t vk) {
    os::headless::keyUp(vk, window());
    pump();
  }
  void moveTo(int clientX, int clientY) {
    os::headless::mouseMove(clientX, clientY, window());
    pump();
  }
  // The pointer's display counter, left as it was.
  static int pointerCount() {
    os::showCursor(true);
    return os::showCursor(false);
  }
  std::string entryBuffer() {
    char* text = EntryBuffer(nullptr);
    std::string out = text ? text : "<null>";
    FreeString(text);
    return out;
  }
};

TEST_F(InputTest, KeysByScanCodeAndByName) {
  using Named = int (*)();
  struct NamedKey {
    const char* name;
    Named query;
  };
  const NamedKey named[] = {{"Up", UpKey},         {"Down", DownKey},     {"Left", LeftKey},
                            {"Right", RightKey},   {"Control", ControlKey}, {"Shift", ShiftKey},
                            {"Space", SpaceKey},   {"Escape", EscapeKey}, {"Return", ReturnKey}};
  struct Case {
    std::uint16_t vk;
    int scanCode;
    const char* name;  // the named command that answers for it, if any
  };
  const Case cases[] = {
      {os::vk::kUp, scan::kUp, "Up"},
      {os::vk::kDown, scan::kDown, "Down"},
      {os::vk::kLeft, scan::kLeft, "Left"},
      {os::vk::kRight, scan::kRight, "Right"},
      {os::vk::kNumpad0 + 8, scan::kNumpad8, nullptr},  // not Up, though it shares its code
      {os::vk::kLeftControl, scan::kLeftControl, "Control"},
      {os::vk::kRightControl, scan::kRightControl, "Control"},
      {os::vk::kLeftShift, scan::kLeftShift, "Shift"},
      {os::vk::kRightShift, scan::kRightShift, "Shift"},
      {os::vk::kSpace, scan::kSpace, "Space"},
      {os::vk::kEscape, scan::kEscape, "Escape"},
      {os::vk::kReturn, scan::kReturn, "Return"},
      {os::vk::kA, scan::kA, nullptr},
      {os::vk::kA + 25, scan::kZ, nullptr},
      {os::vk::kRightMenu, scan::kRightAlt, nullptr},
      {os::vk::kDelete, scan::kDelete, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scanCode);
    press(c.vk);
    EXPECT_EQ(KeyState(c.scanCode), 1);
    EXPECT_EQ(ScanCode(), c.scanCode);
    for (const NamedKey& n : named)
      EXPECT_EQ(n.query(), c.name && std::strcmp(c.name, n.name) == 0 ? 1 : 0) << n.name;
    release(c.vk);
    EXPECT_EQ(KeyState(c.scanCode), 0);
    EXPECT_EQ(ScanCode(), 0);
  }
}

TEST_F(InputTest, ScanCodeGivesTheLowestHeldKeyAndOddCodesAreUp) {
  press(os::vk::kA + 18);  // S, 31
  press(os::vk::kRightControl);
  press(os::vk::kA);  // A, 30
  EXPECT_EQ(ScanCode(), 30);
  EXPECT_EQ(KeyState(-1), 0);
  EXPECT_EQ(KeyState(256), 0);
  EXPECT_EQ(KeyState(1 << 20), 0);
}

TEST_F(InputTest, FocusLossReleasesKeysAndTheFirstQueryAfterwardsRetakesTheKeyboard) {
  press(os::vk::kUp);
  ASSERT_EQ(UpKey(), 1);

  const os::WindowHandle other = showOtherWindow();
  ASSERT_NE(other, 0u);
  EXPECT_EQ(UpKey(), 0);
  os::headless::keyUp(os::vk::kUp, other);  // the release goes to the other window
  pump();

  os::setForegroundWindow(window());
  pump();
  press(os::vk::kDown);
  EXPECT_EQ(DownKey(), 0);  // this query takes the keyboard back and answers "up"
  EXPECT_EQ(DownKey(), 1);
  EXPECT_EQ(UpKey(), 0);    // Up was forgotten with the focus, not left held
  os::destroyWindow(other);
}

TEST_F(InputTest, MouseMovesGatherAcrossEveryMouseQuery) {
  moveTo(100, 100);
  MouseMoveX();
  MouseMoveY();

  moveTo(110, 104);
  EXPECT_EQ(MouseX(), 110);  // a read: the movement is gathered
  moveTo(115, 100);
  EXPECT_EQ(MouseMoveX(), 15);  // includes what MouseX gathered
  EXPECT_EQ(MouseMoveX(), 0);   // nothing since
  EXPECT_EQ(MouseMoveY(), 0);   // +4 then -4
  moveTo(115, 90);
  EXPECT_EQ(MouseClick(), 0);
  EXPECT_EQ(MouseMoveY(), -10);
  EXPECT_EQ(MouseMoveY(), 0);
}

TEST_F(InputTest, WheelTotalAndWheelMovement) {
  os::headless::mouseWheel(2, window());
  pump();
  EXPECT_EQ(MouseZ(), 240);
  os::headless::mouseWheel(-1, window());
  pump();
  EXPECT_EQ(MouseMoveZ(), 120);  // 240 gathered by MouseZ, then -120
  EXPECT_EQ(MouseMoveZ(), 0);
  EXPECT_EQ(MouseZ(), 120);      // the total is not emptied by reading it
  GetLinkTable().input.life.PassCoreData(GetCoreData());
  EXPECT_EQ(MouseZ(), 0);
}

TEST_F(InputTest, MouseClickReportsButtonBits) {
  os::headless::mouseButton(0, true, window());
  os::headless::mouseButton(1, true, window());
  pump();
  EXPECT_EQ(MouseClick(), 3);
  os::headless::mouseButton(0, false, window());
  os::headless::mouseButton(2, true, window());
  pump();
  EXPECT_EQ(MouseClick(), 2 | 4);
  os::headless::mouseButton(1, false, window());
  os::headless::mouseButton(2, false, window());
  pump();
  EXPECT_EQ(MouseClick(), 0);
}

TEST_F(InputTest, ALostMouseKeepsOnlyWhatWasGatheredBefore) {
  moveTo(100, 100);
  MouseMoveX();
  moveTo(110, 100);
  MouseY();  // gathers +10
  const os::WindowHandle other = showOtherWindow();
  ASSERT_NE(other, 0u);
  moveTo(150, 100);  // over our window, but it is not in front
  EXPECT_EQ(MouseMoveX(), 10);
  EXPECT_EQ(MouseMoveX(), 0);
  os::destroyWindow(other);
}

TEST_F(InputTest, PointerVisibilityChangesOnlyOnAChangeOfState) {
  const int start = pointerCount();
  ShowMouse();
  ShowMouse();
  EXPECT_EQ(pointerCount(), start);  // shown already
  HideMouse();
  EXPECT_EQ(pointerCount(), start - 1);
  EXPECT_EQ(GetCoreData()->mousePointerShown, 0);
  HideMouse();
  EXPECT_EQ(pointerCount(), start - 1);
  ShowMouse();
  EXPECT_EQ(pointerCount(), start);
}

TEST_F(InputTest, PositionMouseMovesTheRealPointerWithoutMotion) {
  moveTo(10, 10);
  MouseMoveX();
  MouseMoveY();
  // A display twice the client's size halves the position; the client area of the framed
  // window starts 8 pixels in from its left and bottom edges.
  CoreData& cd = *GetCoreData();
  cd.windowWidth = 2 * os::clientRect(window()).width();
  cd.windowHeight = 2 * os::clientRect(window()).height();
  PositionMouse(100, 100);
  int x = 0, y = 0;
  os::cursorPosition(x, y);
  const os::Rect outer = os::windowRect(window());
  EXPECT_EQ(x, outer.left + 8 + 50);
  EXPECT_EQ(y, outer.bottom - 8 - os::clientRect(window()).height() + 50);
  EXPECT_EQ(MouseX(), 100);
  EXPECT_EQ(MouseY(), 100);
  EXPECT_EQ(MouseMoveX(), 0);
  EXPECT_EQ(MouseMoveY(), 0);
}

TEST_F(InputTest, PositionMouseOnAFramelessWindowAddsItsPosition) {
  resetEngine();
  fillInputLink(GetLinkTable().input);
  ASSERT_EQ(start(0), 0);  // a hidden popup: no frame
  os::setWindowPosition(window(), 200, 100);
  PositionMouse(10, 20);
  int x = 0, y = 0;
  os::cursorPosition(x, y);
  EXPECT_EQ(x, 210);
  EXPECT_EQ(y, 120);
}

TEST_F(InputTest, EntryBufferKeepsControlBytesAndStartsAgainAfterClearing) {
  EXPECT_EQ(entryBuffer(), "");  // nothing typed yet
  ClearEntryBuffer();            // nothing to clear
  os::headless::typeText("ab\bc\r", window());
  pump();
  EXPECT_EQ(entryBuffer(), "ab\bc\r");
  EXPECT_EQ(entryBuffer(), "ab\bc\r");  // reading does not consume
  ClearEntryBuffer();
  EXPECT_EQ(entryBuffer(), "");
  os::headless::typeText("d", window());
  pump();
  EXPECT_EQ(entryBuffer(), "d");

  char* previous = EntryBuffer(nullptr);
  char* next = EntryBuffer(previous);  // the old string is freed (the sanitizer checks)
  EXPECT_STREQ(next, "d");
  FreeString(next);
}

TEST_F(InputTest, ChangeMouseSelectsTheCoreCursor) {
  int selected = -1;
  static int* sink;
  sink = &selected;
  GetCoreData()->SetMouseCursor = [](int index) { *sink = index; };
  ChangeMouse(7);
  EXPECT_EQ(selected, 7);
}

TEST_F(InputTest, SetUpFailuresShowTheirSentence) {
  struct Case {
    pin::Device device;
    pin::Fault fault;
    const char* sentence;
  };
  const Case cases[] = {
      {pin::Device::Keyboard, pin::Fault::NoDevice, "Unable to access keyboard for input library"},
      {pin::Device::Keyboard, pin::Fault::BadFormat,
       "Failed to set data format for keyboard in input library"},
      {pin::Device::Keyboard, pin::Fault::BadWindow,
       "Failed to set cooperative level for keyboard in input library"},
      {pin::Device::Mouse, pin::Fault::NoDevice, "Unable to access mouse for input library"},
      {pin::Device::Mouse, pin::Fault::BadWindow,
       "Failed to set cooperative level for mouse in input library"},
      {pin::Device::Mouse, pin::Fault::BadFormat,
       "Failed to set data format for mouse in input library"},
  };
  const ModuleLink& life = GetLinkTable().input.life;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    os::headless::clearMessageBoxLog();
    pin::injectFault(c.device, c.fault);
    life.PassCoreData(GetCoreData());
    ASSERT_EQ(os::headless::messageBoxLog().size(), 1u);
    EXPECT_EQ(os::headless::messageBoxLog()[0], std::string("Runtime Error|") + c.sentence);
    // Everything is released; the commands go on with keys up and a still mouse.
    EXPECT_FALSE(pin::isDeviceOpen(pin::Device::Keyboard));
    EXPECT_FALSE(pin::isDeviceOpen(pin::Device::Mouse));
    press(os::vk::kA);
    EXPECT_EQ(ScanCode(), 0);
    EXPECT_EQ(MouseMoveX(), 0);
    release(os::vk::kA);
  }

  os::headless::clearMessageBoxLog();
  life.Destructor();
  pin::injectFault(pin::Device::Keyboard, pin::Fault::NoContext);
  life.Constructor(0, 0, 0, 0);
  ASSERT_EQ(os::headless::messageBoxLog().size(), 1u);
  EXPECT_EQ(os::headless::messageBoxLog()[0], "Runtime Error|Unable to create DirectInput interface");
  life.PassCoreData(GetCoreData());  // no second sentence: there is nothing to open
  EXPECT_EQ(os::headless::messageBoxLog().size(), 1u);
}

TEST_F(InputTest, ClosingTheEngineGivesTheWindowItsProcedureBack) {
  EXPECT_NE(os::windowProc(window()), &MainWindowProc);
  const os::WindowHandle w = window();
  CloseEngine();
  EXPECT_EQ(os::windowProc(w), &MainWindowProc);
}

}  // namespace
}  // namespace vexlor::testing
