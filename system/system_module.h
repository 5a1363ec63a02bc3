// ---- System module --------------------------------------------------------------------
// Lifecycle   Constructor (empties the library table), Destructor (frees every library
//             and the exit-prompt texts, gives the system keys back), SetErrorHandler
//             (errors go through the core's cell), PassCoreData (keeps CoreData). Module
//             table row "system": set-up 8, tear-down 14, refresh 6 (nothing to do).
// CoreData    reads  AllocString, ResolveMediaPath, UnlockMediaFile, RelockMediaFile,
//                    ResultList
//             writes escapeKeyEnabled, exitPromptText, exitPromptCaption, ResultList
//                    (ClearResultList)
// Calls       nothing of other modules
// Offers      ModuleLink only
// -------------------------------------------------------------------------------------
//
// The system module (its commands are in include/vexlor/system.h): libraries loaded at
// run time and their functions, memory figures, the Escape and system keys, the exit
// prompt, and the result-list queries. Its filler, fillSystemLink, is named in
// core/link_table.h.
#pragma once

#include "core/link_table.h"

namespace vexlor {

namespace system {

constexpr int kLibraries = 255;

constexpr int kErrResultIndex = 9001;
constexpr int kErrResultPastCount = 9002;
constexpr int kErrResultNoStrings = 9003;
constexpr int kErrResultNoValues = 9004;
constexpr int kErrResultEmpty = 9005;
constexpr int kWarnLibraryLoad = 9701;
constexpr int kErrLibraryEmpty = 9702;
constexpr int kErrLibraryInUse = 9703;
constexpr int kErrNoFunction = 9704;
constexpr int kErrLibraryNumber = 9705;

struct SystemState {
  CoreData* core = nullptr;
  void* libraries[kLibraries + 1] = {};  // index 0 unused; null: the slot is empty
};

SystemState& state();

// The engine's string convention: frees oldString, returns a new copy of text (null for
// a null text, and after error 101 when memory ran out).
char* giveString(char* oldString, const char* text);

}  // namespace system
}  // namespace vexlor
