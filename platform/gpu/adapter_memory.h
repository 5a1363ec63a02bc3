// The memory the graphics adapter reports for display and textures.
#pragma once

#include <cstdint>

namespace vexlor::platform::gpu {

// In bytes. The software adapter has no memory of its own: every surface and texture it
// makes lives in the machine's memory, so it reports the physical memory.
std::uint64_t adapterMemoryBytes();

}  // namespace vexlor::platform::gpu
