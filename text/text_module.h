// The text module (its commands are in include/vexlor/text.h): what the core needs of it.
// Its filler, fillTextLink, is named in core/link_table.h. The Text entry is the console's:
// unlike the Text command it never echoes to a terminal, since the console echoes for
// itself.
#pragma once

#include "core/link_table.h"
