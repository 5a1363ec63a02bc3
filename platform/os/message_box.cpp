// Message boxes: a real dialog with sdl; with headless one line on standard error, a log
// entry for tests, and the preset answer without blocking.
#include <cstdio>

#include "platform/os/internal.h"

namespace vexlor::platform::os {

int messageBox(WindowHandle /*owner*/, const std::string& text, const std::string& caption,
               unsigned flags) {
  if (detail::isSdl()) return detail::sdl::messageBox(text, caption, flags);
  auto& s = detail::state();
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  s.messageBoxLog.push_back(caption + "|" + text);
  return s.messageBoxAnswer;
}

namespace headless {

void setMessageBoxAnswer(int id) { detail::state().messageBoxAnswer = id; }

const std::vector<std::string>& messageBoxLog() { return detail::state().messageBoxLog; }

void clearMessageBoxLog() { detail::state().messageBoxLog.clear(); }

}  // namespace headless

}  // namespace vexlor::platform::os
