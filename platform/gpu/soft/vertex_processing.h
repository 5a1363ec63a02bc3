// Vertex processing: turns fetched vertices into the records clipping and setup take.
// Pre-transformed vertices pass through. Others go through world, view and projection
// into clip space, are marked with the clip planes they lie outside (near, far and the
// user's), lit (lighting.h), fogged, given their texture coordinates (generated and
// transformed per stage) and point sizes, and, when inside every plane, projected to the
// screen through the viewport. A whole draw's vertices go through in one pass, with
// everything the state decides read once beforehand.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/device_state.h"
#include "platform/gpu/soft/lighting.h"
#include "platform/gpu/soft/vertex_fetch.h"

namespace vexlor::platform::gpu::soft {

// TransformedVertex::outside: bits 0-5 the user clip planes, then near (z < 0) and far
// (z > w), in clip space.
constexpr std::uint32_t kOutsideNear = 1u << 6;
constexpr std::uint32_t kOutsideFar = 1u << 7;
constexpr int kClipPlaneCount = 8;

// Where a texture stage's coordinates come from for the pixel pipeline: the slot of
// TransformedVertex::tex it reads, and the component the others are divided by for a
// projected texture (-1: none).
struct TexCoordRoute {
  int slot = 0;
  int projectBy = -1;
};

struct TexCoordRouting {
  TexCoordRoute stage[kMaxTextureStages];
  int components = 2;  // components every slot interpolates (at least 2)
};

// A stage whose coordinates vertex processing makes: generated in camera space, or a
// coordinate set of the vertex, then perhaps through the stage's texture transform.
struct TexCoordMaker {
  std::uint32_t generate = 0;  // kTssTci... mode (0: the vertex's set `set`)
  int set = 0;
  int count = 0;               // components the transform keeps (0: no transform)
  float matrix[4][4];
  int slot = 0;                // where the result goes
};

struct VertexProcessing {
  bool pretransformed = true;
  float matrix[4][4];     // world * view * projection
  float worldView[4][4];
  float normalMatrix[3][3];  // the inverse transpose of worldView's upper 3 x 3
  float viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0, minZ = 0, maxZ = 1;
  // What the vertices need beyond the transform.
  bool needEye = false, needNormal = false;
  bool lighting = false;
  bool normalizeNormals = false;
  LightingSetup light;
  bool fog = false, tableFog = false, rangeFog = false;
  FogMode vertexFog = FogMode::None;
  float fogStart = 0, fogEnd = 1, fogDensity = 1;
  int userPlanes = 0;
  std::uint32_t userPlaneBit[kMaxUserClipPlanes] = {};
  float planes[kMaxUserClipPlanes][4] = {};  // in clip space
  int makerCount = 0;
  TexCoordMaker makers[kMaxTextureStages];
  TexCoordRouting routing;
  bool pointScale = false;
  float pointSize = 1, pointMin = 1, pointMax = 64, pointA = 1, pointB = 0, pointC = 0;
};

// The largest point the device draws, in pixels.
constexpr float kMaxPointSize = 64.0f;

// Reads everything vertex processing depends on.
void prepareVertexProcessing(const DeviceState& state, bool pretransformed, VertexProcessing& out);

// Where each stage's coordinates come from (also for pre-transformed draws, which take
// the vertex's sets as they are). Makers go to `makers` when not null.
void routeTexCoords(const DeviceState& state, bool pretransformed, TexCoordRouting& routing,
                    TexCoordMaker* makers, int* makerCount);

// In place. `in` says what the vertices carry.
void processVertices(const VertexProcessing& vp, const VertexInput& in, TransformedVertex* vertices,
                     std::uint32_t count);

// The distance of a vertex inside clip plane `plane` (bits of TransformedVertex::outside);
// negative outside.
float planeDistance(const VertexProcessing& vp, const TransformedVertex& v, int plane);

// Screen x, y, z and rhw from the clip-space position.
inline void projectVertex(const VertexProcessing& vp, TransformedVertex& v) {
  const float rhw = 1.0f / v.clip[3];
  v.pos[0] = vp.viewportX + (v.clip[0] * rhw + 1.0f) * 0.5f * vp.viewportW;
  v.pos[1] = vp.viewportY + (1.0f - v.clip[1] * rhw) * 0.5f * vp.viewportH;
  v.pos[2] = vp.minZ + v.clip[2] * rhw * (vp.maxZ - vp.minZ);
  v.pos[3] = rhw;
}

}  // namespace vexlor::platform::gpu::soft
