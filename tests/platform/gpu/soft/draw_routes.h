// For tests of the modules above the device: how the software device drew, and drawing
// with its general routine only, to hold its fast paths against.
#pragma once

#include <cstdint>

#include "platform/gpu/device.h"
#include "platform/gpu/soft/pixel_pipeline.h"
#include "platform/gpu/soft/software_device.h"

namespace vexlor::testing {

// Draws the device shaded with a texel-copy routine so far.
inline std::uint64_t copyDraws(platform::gpu::Device& d) {
  namespace soft = platform::gpu::soft;
  auto& device = static_cast<soft::SoftwareDevice&>(d);
  const auto routines = soft::pixelRoutines();
  std::uint64_t n = 0;
  for (std::size_t r = 0; r < routines.size(); ++r)
    if (routines[r].key.shape == soft::RoutineShape::TexelCopy) n += device.routineDraws(int(r));
  return n;
}

inline void useGeneralRoutineOnly(platform::gpu::Device& d, bool on) {
  static_cast<platform::gpu::soft::SoftwareDevice&>(d).setForceGenericPipeline(on);
}

}  // namespace vexlor::testing
