// Libraries loaded at run time into slots 1 to 255, and calls of their functions.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/library.h"
#include "platform/sys/paths.h"
#include "system/system_module.h"
#include "vexlor/system.h"

namespace vexlor {

namespace system {

namespace {

namespace sys = platform::sys;

// The media folder, "\media\" and the name must fit where the resolver writes its answer.
constexpr std::size_t kResolveRoom = 800;

bool inRange(int n) { return n >= 1 && n <= kLibraries; }

// The loaded library in slot n, or null after the slot's error.
void* loaded(int n) {
  if (!inRange(n)) {
    RaiseRuntimeError(kErrLibraryNumber);
    return nullptr;
  }
  void* library = state().libraries[n];
  if (!library) RaiseRuntimeError(kErrLibraryEmpty);
  return library;
}

// Programs name their libraries the Windows way: "name.dll" that does not load is tried
// as "name.so", the Linux build beside it.
void* open(const std::string& name) {
  if (void* library = sys::openLibrary(sys::translatePath(name))) return library;
  if (name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0)
    return sys::openLibrary(sys::translatePath(name.substr(0, name.size() - 4) + ".so"));
  return nullptr;
}

}  // namespace

}  // namespace system

using namespace system;

void LoadDll(const char* file, int n) {
  if (!inRange(n)) {
    RaiseRuntimeError(kErrLibraryNumber);
    return;
  }
  if (state().libraries[n]) {
    RaiseRuntimeError(kErrLibraryInUse);
    return;
  }
  const CoreData* core = state().core;
  const std::size_t length = file ? std::strlen(file) : 0;
  std::vector<char> name(length + kResolveRoom, '\0');
  if (length) std::memcpy(name.data(), file, length);
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  void* library = length ? open(name.data()) : nullptr;
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
  if (!library) {
    RaiseWarning(kWarnLibraryLoad);
    return;
  }
  state().libraries[n] = library;
}

void DeleteDll(int n) {
  if (void* library = loaded(n)) {
    sys::closeLibrary(library);
    state().libraries[n] = nullptr;
  }
}

int DllExist(int n) {
  if (!inRange(n)) {
    RaiseRuntimeError(kErrLibraryNumber);
    return 0;
  }
  return state().libraries[n] ? 1 : 0;
}

int DllCallExist(int n, const char* function) {
  if (!inRange(n)) {
    RaiseRuntimeError(kErrLibraryNumber);
    return 0;
  }
  void* library = state().libraries[n];
  return library && sys::librarySymbol(library, function) ? 1 : 0;
}

std::intptr_t CallDllArray(int n, const char* function, const std::intptr_t* args, int count) {
  void* library = loaded(n);
  if (!library) return 0;
  void* entry = sys::librarySymbol(library, function);
  if (!entry) {
    RaiseRuntimeError(kErrNoFunction);
    return 0;
  }
  return sys::callWithIntegers(entry, args, count);
}

}  // namespace vexlor
