/*
 * Drives the engine's main window procedure after a normal start. Some cases post input through
 * the headless os layer and let PumpMessages dispatch it; others call MainWindowProc directly
 * through send(). Each case checks what the procedure records: the quit state, the last key and
 * character, the text entry buffer, mouse position and buttons, the parent window and activation.
 */
#include <cstring>
#include <string>

#include "tests/core/engine_fixture.h"

namespace vexlor::testing {
namespace {

// SetUp starts the engine, so every test has a live window. A failed start aborts the test before
// its body runs.
class WindowProcTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(start(), 0);
  }
  // Calls the procedure directly, bypassing the message queue, so it sees exactly one message with
  // the given parameters.
  std::intptr_t send(std::uint32_t message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
    return MainWindowProc(window(), message, wparam, lparam);
  }
};

// Once the window is closed, the quit state sticks. Every later PumpMessages and PumpAndRefresh
// returns 1, and the window itself is not destroyed.
TEST_F(WindowProcTest, CloseQuitsForGoodButKeepsTheWindow) {
  EXPECT_EQ(PumpMessages(), 0);
  os::headless::close(window());
  EXPECT_EQ(PumpMessages(), 1);
  EXPECT_EQ(PumpMessages(), 1);
  EXPECT_EQ(PumpAndRefresh(), 1);
  EXPECT_TRUE(os::isWindow(window()));
  EXPECT_FALSE(KeepRunning());
}

// With Escape disabled, the key is still recorded as the last key and the cell set by
// SetEscapeCell is set to 1, but the engine keeps running. The cell is reset to null at the end
// because it points at a local.
TEST_F(WindowProcTest, EscapeQuitsOnlyWhileEnabled) {
  int notified = 0;
  SetEscapeCell(&notified);
  GetCoreData()->escapeKeyEnabled = 0;
  os::headless::keyDown(os::vk::kEscape, window());
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(coreState().lastKeyCode, os::vk::kEscape);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(KeepRunning());

  GetCoreData()->escapeKeyEnabled = 1;
  os::headless::keyDown(os::vk::kEscape, window());
  EXPECT_EQ(PumpMessages(), 1);
  SetEscapeCell(nullptr);
}

TEST_F(WindowProcTest, EntryBufferGrowsByDoubling) {
  const CoreState& st = coreState();
  std::string typed;
  for (int i = 0; i < 62; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    typed += c;
    send(os::msg::kChar, static_cast<unsigned char>(c));
    // Capacity is 32 while fewer than 30 characters are held, 64 from the 30th and 128 from the
    // 62nd. Each doubling comes when the count reaches the capacity minus 2.
    const int expected = i + 1 < 30 ? 32 : (i + 1 < 62 ? 64 : 128);
    ASSERT_EQ(st.entryCapacity, expected) << "after " << i + 1 << " characters";
  }
  EXPECT_EQ(std::string(GetCoreData()->entryBuffer), typed);
  EXPECT_EQ(st.lastCharacter, static_cast<unsigned char>(typed.back()));

  // A consumer empties the buffer by terminating it; the next character starts over.
  GetCoreData()->entryBuffer[0] = 0;
  send(os::msg::kChar, 'z');
  EXPECT_STREQ(GetCoreData()->entryBuffer, "z");
}

TEST_F(WindowProcTest, TypedKeysReachTheEntryBufferThroughThePump) {
  // The newline is expected to arrive in the buffer as a carriage return. Because typeText also
  // releases every key, the last key code ends at 0.
  os::headless::typeText("hi\n", window());
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_STREQ(GetCoreData()->entryBuffer, "hi\r");
  EXPECT_EQ(coreState().lastKeyCode, 0);  // every key went up again
}

// Any key release clears the last key and the last character, even when the released key is not
// the one last pressed. System key messages behave the same way.
TEST_F(WindowProcTest, KeyUpClearsTheLastKeyEvenWhileAnotherIsHeld) {
  CoreState& st = coreState();
  send(os::msg::kKeyDown, 'A');
  send(os::msg::kChar, 'a');
  send(os::msg::kKeyDown, 'B');
  EXPECT_EQ(st.lastKeyCode, 'B');
  send(os::msg::kKeyUp, 'A');
  EXPECT_EQ(st.lastKeyCode, 0);
  EXPECT_EQ(st.lastCharacter, 0);
  send(os::msg::kSysKeyDown, os::vk::kMenu);
  EXPECT_EQ(st.lastKeyCode, os::vk::kMenu);
  send(os::msg::kSysKeyUp, os::vk::kMenu);
  EXPECT_EQ(st.lastKeyCode, 0);
}

TEST_F(WindowProcTest, MousePositionIsScaledToTheWindowSize) {
  // A 640 x 480 window whose frame leaves a client area of 624 x 442.
  const os::Rect outer = os::windowRect(window());
  os::moveWindow(window(), outer.left, outer.top, 640, 480, false);
  ASSERT_EQ(os::clientRect(window()).width(), 624);
  // The lparam packs x in the low 16 bits and y in the high 16 bits.
  send(os::msg::kMouseMove, 0, 100 | (50 << 16));
  // The position is scaled from the client area to the 640 x 480 display and truncated: 100 * 640
  // / 624 = 102.6 and 50 * 480 / 442 = 54.3.
  EXPECT_EQ(GetCoreData()->mouseX, 102);
  EXPECT_EQ(GetCoreData()->mouseY, 54);
}

// Left is bit 1 and right is bit 2. A release with no matching press leaves the bits at 0, and a
// button press gives the window the focus.
TEST_F(WindowProcTest, MouseButtons) {
  CoreData& cd = *GetCoreData();
  send(os::msg::kLeftButtonDown);
  send(os::msg::kRightButtonDown);
  EXPECT_EQ(cd.mouseButtons, 3);
  send(os::msg::kLeftButtonUp);
  EXPECT_EQ(cd.mouseButtons, 2);
  send(os::msg::kRightButtonUp);
  send(os::msg::kRightButtonUp);  // a release whose press was elsewhere
  EXPECT_EQ(cd.mouseButtons, 0);
  EXPECT_EQ(os::focusWindow(), window());
}

TEST_F(WindowProcTest, ParentHandleFromSetText) {
  // Text of the form "parent|<number>" records the number as the parent window. The message
  // returns 0 and the text does not become the title.
  EXPECT_EQ(send(os::msg::kSetText, 0, reinterpret_cast<std::intptr_t>("parent|4321")), 0);
  EXPECT_EQ(GetCoreData()->parentWindow, 4321u);
  EXPECT_EQ(os::windowText(window()), "");
  // Once a parent is recorded, other texts are ordinary titles again.
  os::setWindowText(window(), "PARENT|99");
  EXPECT_EQ(GetCoreData()->parentWindow, 4321u);
  EXPECT_EQ(os::windowText(window()), "PARENT|99");
}

// "PARENT|" with nothing after the bar records no parent and becomes the title.
TEST_F(WindowProcTest, ShortParentTextIsATitle) {
  os::setWindowText(window(), "PARENT|");
  EXPECT_EQ(GetCoreData()->parentWindow, 0u);
  EXPECT_EQ(os::windowText(window()), "PARENT|");
}

TEST_F(WindowProcTest, ActivationSetsTheFlag) {
  CoreData& cd = *GetCoreData();
  cd.windowActivated = 0;
  // Only the inactive state leaves the flag at 0; a click activation sets it to 1.
  send(os::msg::kActivate, os::kInactive, 0);
  EXPECT_EQ(cd.windowActivated, 0);
  send(os::msg::kActivate, os::kClickActive, 0);
  EXPECT_EQ(cd.windowActivated, 1);
}

TEST_F(WindowProcTest, PointerVisibilityMessage) {
  // showCursor returns the display counter after its step, so hiding and adding 1 gives the count
  // before the call. The next line restores that count.
  const int before = os::showCursor(false) + 1;
  os::showCursor(true);
  send(os::msg::kUser + 1, 0);
  EXPECT_EQ(os::showCursor(true), before);  // one step down, then back up
  send(os::msg::kUser + 1, 1);
  EXPECT_EQ(os::showCursor(false), before);
}

}  // namespace
}  // namespace vexlor::testing
