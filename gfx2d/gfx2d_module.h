// The 2D drawing module (its commands are in include/vexlor/gfx2d.h): what the core
// needs of it. Its filler, fillGfx2DLink, is named in core/link_table.h.
#pragma once

#include "core/link_table.h"
