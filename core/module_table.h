// The module table: one row per engine module with its link slot, its filler, its places
// in the set-up, tear-down and refresh orders, and named hooks for the steps that do not
// follow the common pattern. Start-up, CloseEngine and the display's RefreshD3D walk it;
// nothing else knows the orders.
//
// The common pattern, for a row without hooks:
//   set-up     created flag set, Constructor(arguments), SetErrorHandler(cell), PassCoreData
//   tear-down  Destructor
//   refresh    RefreshD3D(mode)
// each entry skipped when null.
#pragma once

#include <cstdint>
#include <span>

#include "core/core_data.h"

namespace vexlor {

// What each argument of a module's Constructor is.
enum class ConstructorArg : std::uint8_t {
  None,
  DisplayHandle,
  ImageHandle,
  Instance,
  MainWindow,
  Object3DHandle,  // the two further handles of the 3D object and world modules
  WorldHandle,
};

// Row flags.
enum : std::uint8_t {
  kSetUpOnce = 1,          // skipped at set-up when its created flag is already set
  kDataBeforeErrors = 2,   // PassCoreData before SetErrorHandler
  kNeedsDisplay = 4,       // torn down only while the display is active
};

// The irregular steps, each named by where it runs. Every hook may be null.
struct ModuleHooks {
  void (*setUp)(LinkTable& links, CoreData& core) = nullptr;  // instead of the common set-up
  void (*afterConstructor)(LinkTable& links, CoreData& core) = nullptr;  // before SetErrorHandler
  void (*afterSetUp)(LinkTable& links, CoreData& core) = nullptr;
  void (*beforeTearDown)(LinkTable& links) = nullptr;  // at the row's place, display active or not
  void (*tearDown)(LinkTable& links) = nullptr;        // instead of the Destructor
};

struct ModuleRow {
  ModuleId id;
  const char* name;
  // The module's common entries in its slot; null for the display, whose entries have
  // shapes of their own and run through its hooks.
  ModuleLink* (*life)(LinkTable& links);
  // The module's filler; null while this build has no such module.
  void (*fill)(LinkTable& links);
  int setUpRank;     // place in the set-up order (0: not set up here)
  int tearDownRank;  // place in CloseEngine's order (0: not torn down here)
  int refreshRank;   // place in the RefreshD3D broadcast (0: not told)
  ConstructorArg args[4];
  std::uint8_t flags;
  ModuleHooks hooks;
};

std::span<const ModuleRow> moduleTable();
const ModuleRow& moduleRow(ModuleId id);

// The rows that take part, in each order.
std::span<const ModuleRow* const> setUpOrder();
std::span<const ModuleRow* const> tearDownOrder();
std::span<const ModuleRow* const> refreshOrder();

// Start-up's module set-up, after the display is constructed and the mode is set.
void setUpModules();
// CloseEngine's module tear-down, the display's last.
void tearDownModules(bool displayActive);
// RefreshD3D(mode) of every module in the refresh order.
void refreshModules(int mode);

}  // namespace vexlor
