/*
 * Reports the machine's total physical memory as the adapter's memory.
 */
#include "platform/gpu/adapter_memory.h"

#include "platform/sys/memory_figures.h"

namespace vexlor::platform::gpu {

std::uint64_t adapterMemoryBytes() { return sys::totalPhysicalBytes(); }

}  // namespace vexlor::platform::gpu
