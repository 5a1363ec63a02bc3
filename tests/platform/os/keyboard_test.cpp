/*
 * Tests keyboard input. A table check covers how a virtual key plus Shift, Caps Lock and Control
 * becomes a character. Injected key events are checked for their parameter bits and their target
 * window. Running the queue through translate and dispatch shows which character messages the
 * procedure receives. The pump helper clears the recording procedure's log, so each call returns
 * only what that pump delivered.
 */
#include <gtest/gtest.h>

#include "os_fixture.h"

namespace vexlor::platform::os::testing {
namespace {

using KeyboardTest = OsTest;

// Shift and Caps Lock cancel each other on letters, and Caps Lock leaves digits alone. Control
// turns a letter into its control code (C gives 3) but makes a digit give 0. Non-character keys
// give 0.
TEST(KeyCharacters, UsLayoutTable) {
  struct Case {
    std::uint16_t vk;
    bool shift, caps, control;
    int expected;
  };
  const Case cases[] = {
      {'A', false, false, false, 'a'},   {'A', true, false, false, 'A'},
      {'A', false, true, false, 'A'},    {'A', true, true, false, 'a'},
      {'C', false, false, true, 3},      {'1', false, false, false, '1'},
      {'1', true, false, false, '!'},    {'0', true, false, false, ')'},
      {'2', false, true, false, '2'},  // Caps Lock does not shift digits
      {vk::kOem1, true, false, false, ':'}, {vk::kOem7, false, false, false, '\''},
      {vk::kOem7, true, false, false, '"'}, {vk::kOemMinus, true, false, false, '_'},
      {vk::kOem5, false, false, false, '\\'}, {vk::kSpace, false, false, false, ' '},
      {vk::kNumpad0 + 7, false, false, false, '7'}, {vk::kDivide, false, false, false, '/'},
      {vk::kReturn, false, false, false, 13}, {vk::kEscape, false, false, false, 27},
      {vk::kBack, false, false, false, 8},  {vk::kTab, false, false, false, 9},
      {vk::kF1, false, false, false, 0},    {vk::kUp, false, false, false, 0},
      {vk::kShift, true, false, false, 0},  {'1', false, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "vk " << c.vk << " shift " << c.shift << " caps "
                                      << c.caps << " ctrl " << c.control);
    EXPECT_EQ(detail::characterForKey(c.vk, c.shift, c.caps, c.control), c.expected);
  }
}

TEST_F(KeyboardTest, KeyMessagesCarryScanCodesAndTransitionBits) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kNormal);
  drain();
  headless::keyDown(vk::kUp);
  headless::keyDown(vk::kUp);  // auto-repeat: the key was already down
  headless::keyUp(vk::kUp);
  headless::keyDown(vk::kRightControl);
  headless::keyDown('A');
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].message, msg::kKeyDown);
  EXPECT_EQ(all[0].window, w);
  EXPECT_EQ(all[0].wparam, vk::kUp);
  // Low word: a repeat count of 1. Next byte: scan code 0x48. 0x01000000 is set for Up and right
  // Control but not for A.
  EXPECT_EQ(all[0].lparam, 0x01480001);
  // A second down without an up adds 0x40000000, marking that the key was already down.
  EXPECT_EQ(all[1].lparam, 0x41480001);
  EXPECT_EQ(all[2].message, msg::kKeyUp);
  // A release sets both top bits, 0xC0000000.
  EXPECT_EQ(all[2].lparam, static_cast<std::intptr_t>(0xC1480001u));
  // Sides fold into the generic key, as the original platform reports them.
  EXPECT_EQ(all[3].wparam, vk::kControl);
  EXPECT_EQ(all[3].lparam, 0x011D0001);
  EXPECT_EQ(all[4].lparam, 0x001E0001);
}

// Pumps the queue the way the engine does and returns what the procedure saw.
std::vector<Message> pump() {
  received().clear();
  Message m;
  while (peekMessage(m)) {
    translateMessage(m);
    dispatchMessage(m);
  }
  return received();
}

std::string typedCharacters(const std::vector<Message>& seen, std::uint32_t kind = msg::kChar) {
  std::string out;
  for (const Message& m : seen)
    if (m.message == kind) out += static_cast<char>(m.wparam);
  return out;
}

// Caps Lock is switched by its own down and up, so Q types upper case after Shift has been let go.
// Return gives '\r' on its down.
TEST_F(KeyboardTest, TranslateFollowsShiftAndCapsLock) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kNormal);
  headless::keyDown('H');
  headless::keyUp('H');
  headless::keyDown(vk::kLeftShift);
  headless::keyDown('1');
  headless::keyUp('1');
  headless::keyUp(vk::kLeftShift);
  headless::keyDown(vk::kCapital);
  headless::keyUp(vk::kCapital);
  headless::keyDown('Q');
  headless::keyDown(vk::kReturn);
  EXPECT_EQ(typedCharacters(pump()), "h!Q\r");
}

// With Alt held, both downs and both ups become system key messages, and F's character arrives as
// a lower-case system character rather than a plain one.
TEST_F(KeyboardTest, AltMakesSystemKeysAndSystemCharacters) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kNormal);
  headless::keyDown(vk::kMenu);
  headless::keyDown('F');
  headless::keyUp('F');
  headless::keyUp(vk::kMenu);
  const std::vector<Message> seen = pump();
  EXPECT_EQ(typedCharacters(seen), "");
  EXPECT_EQ(typedCharacters(seen, msg::kSysChar), "f");
  int sysDowns = 0, sysUps = 0;
  for (const Message& m : seen) {
    sysDowns += m.message == msg::kSysKeyDown;
    sysUps += m.message == msg::kSysKeyUp;
  }
  EXPECT_EQ(sysDowns, 2);
  EXPECT_EQ(sysUps, 2);
}

// typeText queues the character itself between each key's down and up, so translation must not add
// another.
TEST_F(KeyboardTest, TypeTextPostsDownCharUpWithoutDoubling) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kNormal);
  drain();
  headless::typeText("a\n");
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 6u);
  const std::uint32_t kinds[] = {msg::kKeyDown, msg::kChar, msg::kKeyUp,
                                 msg::kKeyDown, msg::kChar, msg::kKeyUp};
  // A newline types as Return with character 13.
  const std::uintptr_t params[] = {'A', 'a', 'A', vk::kReturn, 13, vk::kReturn};
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].message, kinds[i]);
    EXPECT_EQ(all[i].wparam, params[i]);
    EXPECT_EQ(all[i].window, w);
  }

  // Through the engine's pump each byte still types exactly once.
  headless::typeText("Door 2!\x1b\b\x7f\t");
  // Escape and tab pass through, and 0x7f is typed as backspace, 8.
  EXPECT_EQ(typedCharacters(pump()), "Door 2!\x1b\b\b\t");
}

// Without a window argument, keys go to the focus window. An explicit window overrides the focus.
TEST_F(KeyboardTest, KeysGoToTheFocusWindowOrTheGivenOne) {
  const WindowHandle a = makeWindow();
  const WindowHandle b = makeWindow();
  showWindow(a, show::kNormal);
  showWindow(b, show::kNormal);
  setFocus(a);
  drain();
  headless::keyDown('X');
  headless::keyDown('Y', b);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].window, a);
  EXPECT_EQ(all[1].window, b);
}

}  // namespace
}  // namespace vexlor::platform::os::testing
