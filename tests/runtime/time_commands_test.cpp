// Timer, Wait, date and time text, and the command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <regex>
#include <string>

#include "core/core_data.h"
#include "core/core_state.h"
#include "platform/os/window.h"
#include "vexlor/core.h"
#include "vexlor/maths.h"

namespace vexlor {
namespace {

namespace os = platform::os;

// A clock that moves one millisecond each time it is read.
struct FakeClock {
  static inline std::uint32_t now = 0;
  static inline int reads = 0;
  static std::uint32_t read() {
    ++reads;
    return now++;
  }
};

class TimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeClock::now = 0;
    FakeClock::reads = 0;
    os::setClockOverride(FakeClock::read);
  }
  void TearDown() override {
    os::setClockOverride(nullptr);
    resetCoreState();
  }
};

TEST_F(TimeTest, TimerReadsTheMillisecondClock) {
  FakeClock::now = 1234;
  EXPECT_EQ(Timer(), 1234u);
  const std::int64_t first = PerformanceCounter();
  EXPECT_GE(PerformanceCounter(), first);
}

TEST_F(TimeTest, WaitLastsUntilTheClockPassesTheEnd) {
  const struct {
    std::uint32_t start, ms;
  } cases[] = {
      {100, 0},
      {100, 25},
      // The 32-bit clock wraps during the wait: it still lasts its full time.
      {0xFFFFFFF0u, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    FakeClock::now = c.start;
    Wait(c.ms);
    // Returned on the first reading past start + ms.
    EXPECT_EQ(static_cast<std::uint32_t>(FakeClock::now - 1 - c.start), c.ms + 1);
  }
}

TEST_F(TimeTest, WaitEndsAtOnceWhenQuitting) {
  coreState().quitLatched = true;  // as after the quit message
  Wait(0xFFFFFFFFu);
  EXPECT_LE(FakeClock::reads, 2);
}

TEST(TimeText, DateAndTimeFormatsAndStringHandOver) {
  char* date = DateText(nullptr);
  ASSERT_NE(date, nullptr);
  EXPECT_TRUE(std::regex_match(date, std::regex(R"((0[1-9]|1[0-2])/(0[1-9]|[12]\d|3[01])/\d\d)")))
      << date;
  date = DateText(date);  // the old string is freed (the leak checker sees it otherwise)
  char* time = TimeText(nullptr);
  ASSERT_NE(time, nullptr);
  EXPECT_TRUE(std::regex_match(time, std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-6]\d)"))) << time;
  time = TimeText(time);
  FreeString(date);
  FreeString(time);
}

TEST(CommandLineText, EmptyUntilSetAndKeptAsACopy) {
  SetCommandLine(nullptr);
  char* line = CommandLine(nullptr);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "");

  char buffer[] = "-level 3 -fast";
  SetCommandLine(buffer);
  std::memset(buffer, 'x', sizeof buffer - 1);  // the caller's buffer may change or go
  line = CommandLine(line);
  EXPECT_STREQ(line, "-level 3 -fast");

  SetCommandLine(nullptr);
  line = CommandLine(line);
  EXPECT_STREQ(line, "");
  FreeString(line);
}

}  // namespace
}  // namespace vexlor
