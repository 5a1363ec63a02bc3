// The input module (its commands are in include/vexlor/input.h): what the core needs of
// it. Its filler, fillInputLink, is named in core/link_table.h.
#pragma once

#include "core/link_table.h"
