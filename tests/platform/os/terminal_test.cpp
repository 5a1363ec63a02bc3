#include <gtest/gtest.h>
#include <unistd.h>

#include "os_fixture.h"

namespace vexlor::platform::os::testing {
namespace {

// Replaces standard input with a pipe for the test's lifetime.
class TerminalTest : public OsTest {
 protected:
  void SetUp() override {
    OsTest::SetUp();
    savedStdin_ = ::dup(STDIN_FILENO);
    ASSERT_GE(savedStdin_, 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ::close(fds[0]);
    writeEnd_ = fds[1];
    headless::setTerminalMode(true);
  }
  void TearDown() override {
    headless::setTerminalMode(false);
    if (writeEnd_ >= 0) ::close(writeEnd_);
    ::dup2(savedStdin_, STDIN_FILENO);
    ::close(savedStdin_);
    OsTest::TearDown();
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(writeEnd_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void endInput() {
    ::close(writeEnd_);
    writeEnd_ = -1;
  }

  int savedStdin_ = -1;
  int writeEnd_ = -1;
};

TEST_F(TerminalTest, StandardInputBecomesTypedKeysAndEndOfInputClosesOnce) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kNormal);
  drain();
  Message m;
  EXPECT_FALSE(peekMessage(m));  // nothing typed yet: no blocking, no messages

  // One byte per pass of the pump, the pace of a person typing: its key goes down (with
  // the character) in one pass and up in the next.
  write("2\n");
  std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].message, msg::kKeyDown);
  EXPECT_EQ(all[0].wparam, static_cast<std::uintptr_t>('2'));
  EXPECT_EQ(all[1].message, msg::kChar);
  EXPECT_EQ(all[1].wparam, static_cast<std::uintptr_t>('2'));
  for (const Message& each : all) EXPECT_EQ(each.window, w);
  all = drain();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message, msg::kKeyUp);
  all = drain();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].message, msg::kChar);
  EXPECT_EQ(all[1].wparam, 13u);
  EXPECT_EQ(drain().size(), 1u);

  write("x");
  endInput();
  all = drain();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].wparam, static_cast<std::uintptr_t>('x'));
  EXPECT_EQ(drain().size(), 1u);  // its key up
  all = drain();
  ASSERT_EQ(all.size(), 1u);  // the end of input comes after every byte was taken
  EXPECT_EQ(all[0].message, msg::kClose);
  EXPECT_EQ(all[0].window, w);
  EXPECT_TRUE(drain().empty());  // the close comes once
}

TEST_F(TerminalTest, HeldInputWaitsForTheRelease) {
  const WindowHandle w = makeWindow(style::kPopup);
  drain();
  headless::holdTerminalInput(true);
  write("q");
  EXPECT_TRUE(drain().empty());
  headless::holdTerminalInput(false);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].window, w);
}

TEST_F(TerminalTest, InputWaitsForAWindow) {
  write("q");
  Message m;
  EXPECT_FALSE(peekMessage(m));
  const WindowHandle w = makeWindow(style::kPopup);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].window, w);
  EXPECT_EQ(all[1].wparam, static_cast<std::uintptr_t>('q'));
}

TEST_F(TerminalTest, OffMeansStandardInputIsLeftAlone) {
  headless::setTerminalMode(false);
  makeWindow(style::kPopup);
  write("q");
  endInput();
  EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace vexlor::platform::os::testing
