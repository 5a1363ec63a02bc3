/*
 * One process-wide CoreState; resetCoreState restores every member's default.
 */
#include "core/core_state.h"

namespace vexlor {

namespace {
CoreState gState;
}

CoreState& coreState() { return gState; }
void resetCoreState() { gState = CoreState{}; }

}  // namespace vexlor
