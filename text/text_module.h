// The text module (its commands are in include/vexlor/text.h): what the core needs of it.
#pragma once

#include "core/core_data.h"

namespace vexlor {

// Fills the module's lifecycle entries and the Text, SetTextFont, TextWidth and
// TextHeight entries into its link-table slot. The Text entry is the console's: unlike
// the Text command it never echoes to a terminal, since the console echoes for itself.
void fillTextLink(TextLink& link);

}  // namespace vexlor
