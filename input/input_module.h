// ---- Input module ---------------------------------------------------------------------
// Lifecycle   Constructor (opens the input layer, forgets any controller), Destructor
//             (releases the force effects, the controller, the keyboard and the mouse),
//             SetErrorHandler, PassCoreData (binds the keyboard and mouse to the main
//             window, then chooses the default controller), RefreshD3D (nothing to do).
//             Module table row "input": set-up 7, tear-down 15, refresh 5.
// CoreData    reads  mainWindow, entryBuffer, windowWidth, windowHeight, SetMouseCursor,
//                    AllocString
//             writes mouseX, mouseY, mousePointerShown, entryBuffer (emptied when read),
//                    ResultList (ListControlDevices)
// Calls       nothing of other modules
// Offers      UpdateLink: Update (the frame cycle's input read)
// -------------------------------------------------------------------------------------
//
// The input module: keyboard and mouse (include/vexlor/input.h), game controllers and
// force feedback (vexlor/joystick.h), the clipboard (vexlor/clipboard.h) and the registry
// (vexlor/registry.h). This header is what the core needs of it. Its filler,
// fillInputLink, is named in core/link_table.h.
#pragma once

#include "core/link_table.h"
