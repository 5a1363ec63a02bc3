// Clipboard commands: the engine's 8-bit text in, UTF-8 on the clipboard.
#include <cstring>
#include <string>

#include "input/input_state.h"
#include "platform/sys/clipboard.h"
#include "vexlor/clipboard.h"

namespace vexlor {

namespace sys = platform::sys;

void WriteToClipboard(const char* text) {
  sys::setClipboardText(sys::utf8FromAnsi(text ? text : ""));
}

char* GetClipboard(char* oldString) {
  CoreData* core = input::inputState().core;
  void (*allocate)(char**, unsigned) = core && core->AllocString ? core->AllocString : AllocString;
  if (oldString) allocate(&oldString, 0);
  std::string utf8;
  if (!sys::clipboardText(utf8)) return nullptr;
  const std::string text = sys::ansiFromUtf8(utf8);
  if (text.empty()) return nullptr;  // nothing the engine's strings could hold
  char* out = nullptr;
  allocate(&out, unsigned(text.size() + 2));
  if (!out) return nullptr;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace vexlor
