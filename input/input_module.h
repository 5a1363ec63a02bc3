// The input module (its commands are in include/vexlor/input.h): what the core needs of
// it.
#pragma once

#include "core/core_data.h"

namespace vexlor {

// Fills the module's lifecycle entries and its per-frame entry into its link-table slot.
void fillInputLink(UpdateLink& link);

}  // namespace vexlor
