#include "core/link_table.h"

namespace vexlor {

// Modules register their entries here as they are built; an entry left null is
// skipped by the core at set-up, in the frame cycle and at tear-down.
void fillLinkTable(LinkTable& table) {
  (void)table;
}

}  // namespace vexlor
