/*
 * Checks the tick clock in two ways. With an override function installed, tickCount returns that
 * function's value unchanged, even past the 32-bit wrap, and posted messages are stamped with that
 * value. With the override removed, the real tick count and the performance counter both advance
 * across a sleep.
 */
#include <gtest/gtest.h>

#include "platform/os/window.h"

namespace vexlor::platform::os {
namespace {

std::uint32_t gFakeNow = 0;
std::uint32_t fakeClock() { return gFakeNow; }

TEST(Clock, OverrideReplacesTheClockAndWrapsLikeThirtyTwoBits) {
  gFakeNow = 0xFFFFFFF0u;
  setClockOverride(fakeClock);
  const std::uint32_t start = tickCount();
  EXPECT_EQ(start, 0xFFFFFFF0u);
  gFakeNow += 100;  // wraps past zero
  // 0xFFFFFFF0 is 2^32 − 16, so adding 100 gives 84 modulo 2^32.
  EXPECT_EQ(tickCount(), 84u);
  EXPECT_EQ(tickCount() - start, 100u);  // elapsed time survives the wrap
  // Messages are stamped with the clock.
  postQuitMessage(0);
  Message m;
  ASSERT_TRUE(peekMessage(m));
  EXPECT_EQ(m.time, 84u);
  setClockOverride(nullptr);
  // With nullptr the override is removed, so the value comes from the real clock again.
  EXPECT_NE(tickCount(), 84u);
}

TEST(Clock, RealClockAndCounterAdvanceAcrossASleep) {
  setClockOverride(nullptr);
  const std::uint32_t t0 = tickCount();
  const std::uint64_t c0 = performanceCounter();
  sleepMs(20);
  const std::uint64_t c1 = performanceCounter();
  EXPECT_GE(tickCount() - t0, 19u);
  EXPECT_EQ(performanceFrequency(), 1000000000u);
  // At the asserted frequency of 10^9, 19 ms of counter ticks is 19 × 10^9 / 1000 = 19,000,000.
  EXPECT_GE(c1 - c0, 19u * performanceFrequency() / 1000);
}

}  // namespace
}  // namespace vexlor::platform::os
