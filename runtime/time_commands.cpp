// The clock, timed waits, date and time text, and the command line.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "core/core_data.h"
#include "platform/os/window.h"
#include "vexlor/core.h"
#include "vexlor/maths.h"

namespace vexlor {

namespace os = platform::os;

namespace {

constexpr int kNoStringMemory = 101;
constexpr unsigned kTimeTextSize = 255;

struct CommandLineState {
  std::string text;  // empty when none was set
};

CommandLineState& commandLineState() {
  static CommandLineState s;
  return s;
}

// Frees the caller's previous string and returns a new zeroed one of `size` bytes, or
// null (with code 101) when there is no memory.
char* newString(char* oldString, unsigned size) {
  if (oldString) AllocString(&oldString, 0);
  char* text = nullptr;
  AllocString(&text, size);
  if (!text) RaiseRuntimeError(kNoStringMemory);
  return text;
}

char* formatNow(char* oldString, const char* format) {
  char* text = newString(oldString, kTimeTextSize);
  if (!text) return nullptr;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(text, kTimeTextSize, format, &local);
  return text;
}

}  // namespace

std::uint32_t Timer() { return os::tickCount(); }

void Wait(std::uint32_t ms) {
  // Elapsed time is summed from modular differences of the 32-bit clock, so a wait that
  // spans the clock's wrap still lasts ms, and no ms is too long to end.
  std::uint32_t last = os::tickCount();
  std::uint64_t elapsed = 0;
  while (elapsed <= ms) {
    if (PumpAndRefresh() == 1) return;
    const std::uint32_t now = os::tickCount();
    elapsed += static_cast<std::uint32_t>(now - last);
    last = now;
  }
}

std::int64_t PerformanceCounter() { return static_cast<std::int64_t>(os::performanceCounter()); }

char* DateText(char* oldString) { return formatNow(oldString, "%m/%d/%y"); }
char* TimeText(char* oldString) { return formatNow(oldString, "%H:%M:%S"); }

void SetCommandLine(const char* text) {
  // A copy, so the caller's buffer need not outlive it.
  try {
    commandLineState().text = text ? text : "";
  } catch (const std::bad_alloc&) {
    commandLineState().text.clear();
  }
}

char* CommandLine(char* oldString) {
  const std::string& line = commandLineState().text;
  char* text = newString(oldString, static_cast<unsigned>(line.size() + 1));
  if (text) std::memcpy(text, line.c_str(), line.size() + 1);
  return text;
}

}  // namespace vexlor
