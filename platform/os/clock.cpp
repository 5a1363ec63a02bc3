// The millisecond clock, the performance counter and sleep.
#include <time.h>

#include <cerrno>

#include "platform/os/window.h"

namespace vexlor::platform::os {

namespace {

std::uint32_t (*gClockOverride)() = nullptr;

std::uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

std::uint32_t tickCount() {
  if (gClockOverride) return gClockOverride();
  // Truncation to 32 bits is the wrap callers expect; they compare by subtraction.
  return static_cast<std::uint32_t>(monotonicNs() / 1000000ull);
}

void setClockOverride(std::uint32_t (*clock)()) { gClockOverride = clock; }

std::uint64_t performanceCounter() { return monotonicNs(); }

std::uint64_t performanceFrequency() { return 1000000000ull; }

void sleepMs(unsigned milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace vexlor::platform::os
