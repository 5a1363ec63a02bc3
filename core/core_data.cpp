/*
 * Keeps the engine's single CoreData record and error cell, fills the start values and the link
 * table, allocates strings, stores runtime error codes in a program-given cell, and shows message
 * boxes. FillCoreData must run before anything reads CoreData or the link table: it zeroes the
 * record, then sets white ink on black, a shown pointer, escape enabled and one render pass.
 */
#include "core/core_data.h"

#include <cstdlib>
#include <cstring>

#include "core/core_state.h"
#include "core/link_table.h"
#include "platform/os/window.h"

namespace vexlor {

namespace {
CoreData gCoreData;
int* gErrorCell = nullptr;
}  // namespace

void AllocString(char** slot, unsigned size) {
  if (!slot) return;
  if (size == 0) {
    std::free(*slot);  // the slot keeps its (now stale) value, as callers expect
    return;
  }
  *slot = static_cast<char*>(std::calloc(size, 1));
}

void FreeString(char* text) { std::free(text); }

bool FillCoreData() {
  std::memset(&gCoreData, 0, sizeof gCoreData);
  gCoreData.inkForeground = 0xFFFFFFFF;
  gCoreData.mousePointerShown = 1;
  gCoreData.inkBackground = 0;
  gCoreData.escapeKeyEnabled = 1;
  gCoreData.renderPassCount = 1;
  gCoreData.renderPass = 0;
  fillLinkTable(detail::linkTable);
  return true;
}

CoreData* GetCoreData() { return &gCoreData; }
namespace detail {
constinit LinkTable linkTable{};
}  // namespace detail

void SetErrorHandler(int* cell) {
  gErrorCell = cell;
  // Both point at the same int, so modules holding CoreData see the handler too.
  gCoreData.errorState = cell;
}

int* GetErrorCell() { return gErrorCell; }

void RaiseRuntimeError(int code) {
  if (gErrorCell) *gErrorCell = code;
}

void RaiseWarning(int) {}
void RaiseWarning2(int) {}

void ShowErrorMessage(const char* text) {
  namespace os = platform::os;
  os::messageBox(0, text ? text : "", "Runtime Error",
                 os::mb::kOk | os::mb::kIconError | os::mb::kTopmost | os::mb::kSystemModal);
}

void ShowInfoMessage(const char* text, const char* caption) {
  namespace os = platform::os;
  os::messageBox(0, text ? text : "", caption ? caption : "",
                 os::mb::kOk | os::mb::kIconInformation | os::mb::kTopmost |
                     os::mb::kSystemModal);
}

void ShowEarlyExitMessage() {
  platform::os::messageBox(0, "You have hit a FUNCTION declaration mid-program!",
                           "Early Exit Error", platform::os::mb::kOk);
}

}  // namespace vexlor
