#include "platform/gpu/soft/vertex_processing.h"

namespace vexlor::platform::gpu::soft {

namespace {
void multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
}
}  // namespace

void prepareVertexProcessing(const DeviceState& state, bool pretransformed,
                             VertexProcessing& out) {
  out.pretransformed = pretransformed;
  if (pretransformed) return;
  float wv[4][4];
  multiply(state.world.m, state.view.m, wv);
  multiply(wv, state.projection.m, out.matrix);
  out.viewportX = float(state.viewport.x);
  out.viewportY = float(state.viewport.y);
  out.viewportW = float(state.viewport.width);
  out.viewportH = float(state.viewport.height);
  out.minZ = state.viewport.minZ;
  out.maxZ = state.viewport.maxZ;
}

void processVertices(const VertexProcessing& vp, TransformedVertex* vertices,
                     std::uint32_t count) {
  if (vp.pretransformed) {
    for (std::uint32_t i = 0; i < count; ++i) {
      // Pre-transformed vertices carry their fog factor in the specular alpha.
      vertices[i].fog = float(vertices[i].specular >> 24) / 255.0f;
    }
    return;
  }
  const auto& m = vp.matrix;
  for (std::uint32_t i = 0; i < count; ++i) {
    TransformedVertex& v = vertices[i];
    float x = v.pos[0], y = v.pos[1], z = v.pos[2];
    float cx = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    float cy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    float cz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    float cw = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
    if (!(cw > 1e-6f)) {
      v.pos[3] = 0.0f;
      continue;
    }
    float rhw = 1.0f / cw;
    v.pos[0] = vp.viewportX + (cx * rhw + 1.0f) * 0.5f * vp.viewportW;
    v.pos[1] = vp.viewportY + (1.0f - cy * rhw) * 0.5f * vp.viewportH;
    v.pos[2] = vp.minZ + cz * rhw * (vp.maxZ - vp.minZ);
    v.pos[3] = rhw;
  }
}

}  // namespace vexlor::platform::gpu::soft
