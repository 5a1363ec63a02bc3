// The 2D drawing module (its commands are in include/vexlor/gfx2d.h): what the core
// needs of it.
#pragma once

#include "core/core_data.h"

namespace vexlor {

// Fills the module's lifecycle entries and the Box, Ink, Circle and CopyArea entries
// into its link-table slot.
void fillGfx2DLink(Gfx2DLink& link);

}  // namespace vexlor
