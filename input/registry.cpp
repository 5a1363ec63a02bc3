// Registry commands: numbers and texts under the local-machine root.
#include <cstring>
#include <string>

#include "input/input_state.h"
#include "platform/sys/registry.h"
#include "vexlor/registry.h"

namespace vexlor {

namespace {

namespace sys = platform::sys;

// A path or a name of 255 characters or more makes every command here do nothing: writes are
// skipped, number reads give 0 and text reads give an empty string.
constexpr std::size_t kNameLimit = 255;  // paths and names must be shorter

// A null path or name counts as empty, so it passes the length check.
bool usable(const char* path, const char* name) {
  return std::strlen(path ? path : "") < kNameLimit && std::strlen(name ? name : "") < kNameLimit;
}

std::string text(const char* s) { return s ? s : ""; }

}  // namespace

void WriteToRegistry(const char* path, const char* name, int value) {
  if (!usable(path, name)) return;
  // The int is passed as its 32-bit unsigned pattern, so -1 is written as 4294967295.
  sys::writeRegistryNumber(sys::RegistryRoot::LocalMachine, text(path), text(name),
                           static_cast<std::uint32_t>(value));
}

void WriteToRegistryString(const char* path, const char* name, const char* value) {
  if (!usable(path, name)) return;
  // The text is kept whole, however long.
  sys::writeRegistryText(sys::RegistryRoot::LocalMachine, text(path), text(name), text(value));
}

int GetRegistry(const char* path, const char* name) {
  std::uint32_t value = 0;
  // A rejected path or name and a failed read both give 0, which cannot be told apart from a
  // stored 0.
  if (!usable(path, name) ||
      !sys::readRegistryNumber(sys::RegistryRoot::LocalMachine, text(path), text(name), value))
    return 0;
  return static_cast<int>(value);
}

char* GetRegistryString(char* oldString, const char* path, const char* name) {
  CoreData* core = input::inputState().core;
  // Uses the core's allocator once core data has been passed in, otherwise the engine's own; a
  // size of 0 frees the string.
  void (*allocate)(char**, unsigned) = core && core->AllocString ? core->AllocString : AllocString;
  if (oldString) allocate(&oldString, 0);
  std::string value;
  if (!usable(path, name) ||
      !sys::readRegistryText(sys::RegistryRoot::LocalMachine, text(path), text(name), value))
    value.clear();
  char* out = nullptr;
  allocate(&out, unsigned(value.size() + 1));
  if (!out) {
    // Raises 101 and returns null when no memory could be had; the old string is already freed by
    // then.
    RaiseRuntimeError(101);
    return nullptr;
  }
  std::memcpy(out, value.c_str(), value.size() + 1);
  return out;
}

}  // namespace vexlor
