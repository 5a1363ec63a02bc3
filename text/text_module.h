// ---- Text module ----------------------------------------------------------------------
// Lifecycle   Constructor, Destructor, SetErrorHandler, PassCoreData, RefreshD3D (0 lets go
//             of everything, 1 starts afresh). Module table row "text": set-up 4 (only the
//             first time), tear-down 20 (with the display), refresh 1.
// CoreData    reads  currentSurface, inkForeground, inkBackground, AllocString
//             writes ResultList (ListFonts)
// Calls       display.GetDevice (through displayDevice())
// Offers      TextLink: Text, SetTextFont, TextWidth, TextHeight
// -------------------------------------------------------------------------------------
//
// The text module (its commands are in include/vexlor/text.h): what the core needs of it.
// Its filler, fillTextLink, is named in core/link_table.h. The Text entry is the console's:
// unlike the Text command it never echoes to a terminal, since the console echoes for
// itself.
#pragma once

#include "core/link_table.h"
