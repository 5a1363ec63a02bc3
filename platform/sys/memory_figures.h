// How much memory the machine has, as the system reports it.
#pragma once

#include <cstdint>

namespace vexlor::platform::sys {

// Physical memory in bytes; 0 when the system does not say.
std::uint64_t totalPhysicalBytes();
// Memory a new program could have without pushing others out to swap: free memory plus
// the caches the kernel would give back (its own estimate where it makes one).
std::uint64_t availablePhysicalBytes();

// Bytes as whole megabytes (1024 x 1024 bytes), any part of one counting as one, so a
// machine with 511.5 MB has 512.
std::uint64_t megabytesRoundedUp(std::uint64_t bytes);

}  // namespace vexlor::platform::sys
