// The maths library's 4 x 4 matrices handed to the device, whose matrices have the same
// layout (row-major, row vectors).
#pragma once

#include <cstring>

#include "platform/gpu/types.h"
#include "scene3d/maths/maths3d.h"

namespace vexlor::maths3d {

inline platform::gpu::Matrix toDeviceMatrix(const Mat4& m) {
  static_assert(sizeof(platform::gpu::Matrix::m) == sizeof(Mat4::m));
  platform::gpu::Matrix r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

}  // namespace vexlor::maths3d
