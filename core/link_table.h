// Fills the module link table with the entries of every module this build has.
#pragma once

#include "core/core_data.h"

namespace vexlor {
void fillLinkTable(LinkTable& table);
}  // namespace vexlor
