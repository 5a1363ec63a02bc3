// Vertex processing: turns fetched vertices into screen-space records. Pre-transformed
// vertices pass through; others go through world, view and projection and the viewport.
// Lighting and fog computation slot in here.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/device_state.h"
#include "platform/gpu/soft/vertex_fetch.h"

namespace vexlor::platform::gpu::soft {

struct VertexProcessing {
  bool pretransformed = true;
  float matrix[4][4];     // world * view * projection, for untransformed vertices
  float viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0, minZ = 0, maxZ = 1;
};

void prepareVertexProcessing(const DeviceState& state, bool pretransformed,
                             VertexProcessing& out);

// In place. A vertex behind the eye gets rhw 0, which clipping rejects.
void processVertices(const VertexProcessing& vp, TransformedVertex* vertices,
                     std::uint32_t count);

}  // namespace vexlor::platform::gpu::soft
