// The system module's lifecycle, memory figures, the Escape and system keys, the exit
// prompt and the address of CoreData.
#include "system/system_module.h"

#include <climits>
#include <cstring>

#include "platform/gpu/adapter_memory.h"
#include "platform/os/window.h"
#include "platform/sys/library.h"
#include "platform/sys/memory_figures.h"
#include "vexlor/system.h"

namespace vexlor {

namespace system {

namespace {

constexpr int kErrNoMemory = 101;

// Routes through the core's AllocString when CoreData was passed and supplies one, otherwise the
// module's own; callers pass size 0 to release the string held in slot.
void allocate(char** slot, unsigned size) {
  const CoreData* core = state().core;
  (core && core->AllocString ? core->AllocString : AllocString)(slot, size);
}

void freeLibraries() {
  // Each slot is nulled after closing, so DllExist answers 0 for it afterwards.
  for (void*& library : state().libraries) {
    platform::sys::closeLibrary(library);
    library = nullptr;
  }
}

void freeText(char*& text) {
  if (text) allocate(&text, 0);
  text = nullptr;
}

// Every library slot starts empty; the four handles are not used.
void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  for (void*& library : state().libraries) library = nullptr;
}

void destruct() {
  // Libraries are closed first; the exit prompt texts are released only when CoreData was passed.
  freeLibraries();
  if (CoreData* core = state().core) {
    freeText(core->exitPromptText);
    freeText(core->exitPromptCaption);
  }
  // The keys are the desktop's: a program that took them gives them back.
  if (platform::os::systemKeysBlocked()) platform::os::setSystemKeysBlocked(false);
}

void setErrorHandler(int*) {}  // errors go through the core's cell

void passCoreData(CoreData* data) { state().core = data; }

// Figures too large for an int report INT_MAX rather than wrapping negative.
int megabytes(std::uint64_t bytes) {
  const std::uint64_t mb = platform::sys::megabytesRoundedUp(bytes);
  return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
}

// Keeps a copy of text in the CoreData field; a null text leaves it.
void keepCopy(char*& field, const char* text) {
  // The copy is made before the old text is released, so a failed allocation raises 101 and leaves
  // the field as it was.
  if (!text) return;
  char* copy = nullptr;
  allocate(&copy, unsigned(std::strlen(text) + 1));
  if (!copy) {
    RaiseRuntimeError(kErrNoMemory);
    return;
  }
  std::memcpy(copy, text, std::strlen(text) + 1);
  freeText(field);
  field = copy;
}

}  // namespace

SystemState& state() {
  static SystemState s;
  return s;
}

char* giveString(char* oldString, const char* text) {
  // The caller's old string is always released first, even when the new text is null or allocation
  // fails; a null text answers null without an error.
  if (oldString) allocate(&oldString, 0);
  if (!text) return nullptr;
  const std::size_t length = std::strlen(text);
  char* out = nullptr;
  // The length check keeps length + 1 from wrapping to 0 in the unsigned size.
  if (length < UINT_MAX) allocate(&out, unsigned(length + 1));
  if (!out) {
    RaiseRuntimeError(kErrNoMemory);
    return nullptr;
  }
  std::memcpy(out, text, length + 1);
  return out;
}

}  // namespace system

void fillSystemLink(ModuleLink& link) {
  link.Constructor = system::construct;
  link.Destructor = system::destruct;
  link.SetErrorHandler = system::setErrorHandler;
  link.PassCoreData = system::passCoreData;
}

int TotalPhysicalMemory() { return system::megabytes(platform::sys::totalPhysicalBytes()); }

int AvailablePhysicalMemory() {
  return system::megabytes(platform::sys::availablePhysicalBytes());
}

int DisplayMemory() { return system::megabytes(platform::gpu::adapterMemoryBytes()); }

void DisableEscapeKey() {
  // Without CoreData these calls do nothing.
  if (CoreData* core = system::state().core) core->escapeKeyEnabled = 0;
}

void EnableEscapeKey() {
  if (CoreData* core = system::state().core) core->escapeKeyEnabled = 1;
}

void DisableSystemKeys() { platform::os::setSystemKeysBlocked(true); }
void EnableSystemKeys() { platform::os::setSystemKeysBlocked(false); }

void ExitPrompt(const char* text, const char* caption) {
  CoreData* core = system::state().core;
  if (!core) return;
  system::keepCopy(core->exitPromptText, text);
  system::keepCopy(core->exitPromptCaption, caption);
}

std::intptr_t GetCoreDataAddress() {
  CoreData* core = system::state().core;
  // Before passCoreData has run, the core's own GetCoreData supplies the address.
  return reinterpret_cast<std::intptr_t>(core ? core : GetCoreData());
}

}  // namespace vexlor
