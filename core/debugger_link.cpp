// The link to an external debugger window: a named shared map carries the data, and a
// message to the window titled "VexlorDebugger" tells it what arrived.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/core_state.h"
#include "platform/os/window.h"
#include "platform/sys/shared_map.h"
#include "vexlor/core.h"

namespace vexlor {

namespace os = platform::os;

namespace {
constexpr std::uint32_t kDebuggerMessage = os::msg::kUser + 10;  // 1034
constexpr int kDebuggerTextCode = 31;
}  // namespace

// Lays the payload out as a four-byte little-endian length followed by the bytes, then sends code
// to the debugger window and waits for it to return, so the map is still open while the window
// reads it. Returns the window's reply, or 0 on bad arguments, a map that failed or no window.
int SendDebuggerMessage(int code, const void* data, int length) {
  if (length < 0 || (length > 0 && !data)) return 0;
  platform::sys::SharedMap map;
  if (!map.create("VEXLOREDITORMESSAGE", static_cast<std::size_t>(length) + 4)) return 0;
  auto* bytes = static_cast<unsigned char*>(map.data());
  const std::uint32_t n = static_cast<std::uint32_t>(length);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(n >> (8 * i));
  if (length > 0) std::memcpy(bytes + 4, data, static_cast<std::size_t>(length));
  int result = 0;
  const os::WindowHandle debugger = os::findWindow("", "VexlorDebugger");
  if (debugger)
    result = static_cast<int>(os::sendMessage(debugger, kDebuggerMessage,
                                              static_cast<std::uintptr_t>(code), 0));
  // The map is closed only after sendMessage has returned.
  map.close(true);
  return result;
}

void SendDebuggerText(const char* text) {
  char buffer[1024];
  // Text longer than 1023 characters is cut to fit, and a null text sends a payload of length 0.
  std::snprintf(buffer, sizeof buffer, "%s", text ? text : "");
  SendDebuggerMessage(kDebuggerTextCode, buffer, static_cast<int>(std::strlen(buffer)));
  if (int* cell = coreState().escapeCell) *cell = 1;
}

}  // namespace vexlor
