// ---- Input module ---------------------------------------------------------------------
// Lifecycle   Constructor, Destructor, SetErrorHandler, PassCoreData, RefreshD3D (nothing to
//             do). Module table row "input": set-up 7, tear-down 15, refresh 5.
// CoreData    reads  mainWindow, entryBuffer, windowWidth, windowHeight, SetMouseCursor,
//                    AllocString
//             writes mouseX, mouseY, mousePointerShown, entryBuffer (emptied when read)
// Calls       nothing of other modules
// Offers      UpdateLink: Update (the frame cycle's input read)
// -------------------------------------------------------------------------------------
//
// The input module (its commands are in include/vexlor/input.h): what the core needs of
// it. Its filler, fillInputLink, is named in core/link_table.h.
#pragma once

#include "core/link_table.h"
