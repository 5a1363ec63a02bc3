// The input module: keyboard and mouse (include/vexlor/input.h), game controllers and
// force feedback (vexlor/joystick.h), the clipboard (vexlor/clipboard.h) and the registry
// (vexlor/registry.h).
//
// Lifecycle: Constructor (opens the input layer, forgets any controller), Destructor
// (releases the force effects, the controller, the keyboard and the mouse),
// SetErrorHandler, PassCoreData (binds the keyboard and mouse to the main window, then
// chooses the default controller), RefreshD3D and the per-frame entry (both do nothing).
// Reads CoreData's AllocString, main window, entry buffer, window size, mouse fields,
// mouse-pointer flag, SetMouseCursor and the result list (ListControlDevices fills it).
// Calls no other module's link entries.
#pragma once

#include "core/core_data.h"

namespace vexlor {

// Fills the module's lifecycle entries and its per-frame entry into its link-table slot.
void fillInputLink(UpdateLink& link);

}  // namespace vexlor
