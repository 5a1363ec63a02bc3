// ---- 2D module ----------------------------------------------------------------------
// Lifecycle   Constructor, Destructor, SetErrorHandler, PassCoreData, RefreshD3D. Module
//             table row "2d": set-up 3, tear-down 21 (with the display), refresh 2.
// CoreData    reads  currentSurface, currentBitmap, displayWidth, displayHeight,
//                    inkForeground, inkBackground
//             writes inkForeground, inkBackground (Ink), printCursorX, printCursorY (Cls)
// Calls       display.GetDevice (through displayDevice())
// Offers      Gfx2DLink: Box, Ink, Circle, CopyArea; to the text and image modules, the
//             2D state blocks and the table of 2D commands (gfx2d/draw_states.h)
// -------------------------------------------------------------------------------------
//
// The 2D drawing module (its commands are in include/vexlor/gfx2d.h): what the core
// needs of it. Its filler, fillGfx2DLink, is named in core/link_table.h.
#pragma once

#include "core/link_table.h"
