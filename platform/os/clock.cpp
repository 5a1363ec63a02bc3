// The millisecond clock, the performance counter and sleep, and the virtual clock that
// makes a run repeatable.
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/internal.h"

namespace vexlor::platform::os {

namespace {

std::uint32_t (*gClockOverride)() = nullptr;

enum class Mode { Unread, Real, Virtual };
Mode gMode = Mode::Unread;
std::uint32_t gVirtualNow = 0;

std::uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

bool isVirtual() {
  if (gMode == Mode::Unread) {
    const char* env = std::getenv("VEXLOR_CLOCK");
    gMode = Mode::Real;
    if (env && std::strcmp(env, "virtual") == 0) {
      gMode = Mode::Virtual;
    } else if (env && *env && std::strcmp(env, "real") != 0) {
      std::fprintf(stderr, "vexlor: VEXLOR_CLOCK=%s is not known (real or virtual); "
                           "the real clock runs\n", env);
    }
  }
  return gMode == Mode::Virtual;
}

}  // namespace

std::uint32_t tickCount() {
  if (gClockOverride) return gClockOverride();
  if (isVirtual()) return gVirtualNow;
  // Truncation to 32 bits is the wrap callers expect; they compare by subtraction.
  return static_cast<std::uint32_t>(monotonicNs() / 1000000ull);
}

void setClockOverride(std::uint32_t (*clock)()) { gClockOverride = clock; }

void setVirtualClock(bool on) {
  gMode = on ? Mode::Virtual : Mode::Real;
  gVirtualNow = 0;
}

bool virtualClock() { return isVirtual(); }

std::uint64_t performanceCounter() {
  if (isVirtual()) return std::uint64_t(gVirtualNow) * 1000000ull;
  return monotonicNs();
}

std::uint64_t performanceFrequency() { return 1000000000ull; }

void sleepMs(unsigned milliseconds) {
  // Under the virtual clock time moves with the pump only: a sleep would change nothing
  // but the run's length.
  if (isVirtual()) return;
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

namespace detail {

void passEnded() {
  if (isVirtual()) ++gVirtualNow;
}

}  // namespace detail

}  // namespace vexlor::platform::os
