// Filling CoreData's result list. Every enumeration command (display modes, fonts,
// controllers, ...) grows the list and gives its items texts through these, so the list
// is always allocated the way the core frees it at tear-down.
#pragma once

#include "core/core_data.h"

namespace vexlor {

// Makes room for count items, keeping the items already there; new items start zeroed.
// False when memory ran out (the list is left as it was).
bool reserveResults(CoreData& core, int count);

// Gives the item a fresh text buffer of size bytes holding text (cut to fit); false
// when memory ran out, leaving the item without a text.
bool setResultText(CoreData& core, ResultItem& item, const char* text, unsigned size);

}  // namespace vexlor
