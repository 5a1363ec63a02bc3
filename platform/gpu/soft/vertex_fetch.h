// Vertex fetch: reads vertices from the bound streams (or the caller's memory) through
// the current declaration into transformed-vertex records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu::soft {

// The record every later stage works on. Fetch fills it from the vertex data; vertex
// processing turns `pos` into screen x, y, z and rhw (pre-transformed vertices already
// are), keeps the clip-space position and the clip planes the vertex lies outside, and
// fills colours, fog, point size and texture coordinates when it computes them.
struct TransformedVertex {
  float pos[4];       // x, y, z, rhw after processing (of a vertex inside every plane)
  float clip[4];      // clip-space x, y, z, w (untransformed vertices)
  float normal[3];
  std::uint32_t diffuse;
  std::uint32_t specular;
  float fog;          // the fog factor (1 = no fog), or with table fog the eye depth
  float pointSize;    // in pixels after processing; negative from fetch: the render state's
  std::uint32_t outside;  // the clip planes (vertex_processing.h) the vertex lies outside
  std::uint32_t screen;   // kScreenUsable, kScreenInGuardBand, once projected
  float tex[kMaxTextureCoordSets][4];
};

// Screen coordinates beyond this distance are cut before setup.
constexpr float kGuardBand = 8192.0f;

// What a projected vertex is fit for, worked out once per vertex rather than per primitive:
// setup takes only finite positions with a positive rhw, and exact fixed-point setup only
// positions within the guard band.
constexpr std::uint32_t kScreenUsable = 1;
constexpr std::uint32_t kScreenInGuardBand = 2;

inline std::uint32_t screenFlags(const TransformedVertex& v) {
  const float x = v.pos[0], y = v.pos[1], z = v.pos[2], w = v.pos[3];
  const bool inBand = x >= -kGuardBand && x <= kGuardBand && y >= -kGuardBand && y <= kGuardBand;
  const bool usable = inBand || (x - x == 0.0f && y - y == 0.0f);  // finite
  const bool ok = usable && z - z == 0.0f && w - w == 0.0f && w > 0.0f;
  return (ok ? kScreenUsable : 0u) | (ok && inBand ? kScreenInGuardBand : 0u);
}

struct StreamView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;  // bytes readable from data
  std::uint32_t stride = 0;
};

// One declaration compiled against its streams, once per draw.
struct VertexInput {
  struct Element {
    const std::uint8_t* base = nullptr;  // stream data + element offset
    std::size_t stride = 0;
    DeclType type = DeclType::Unused;
    bool present = false;
  };
  Element position, normal, diffuse, specular, pointSize, fog;
  Element tex[kMaxTextureCoordSets];
  int texComponents[kMaxTextureCoordSets] = {};  // 1 to 4, 0 for a set the vertex lacks
  bool pretransformed = false;
  bool hasDiffuse = false, hasSpecular = false;
  // The number of vertices every used stream can supply.
  std::uint64_t vertexLimit = 0;
};

// False when the declaration needs a stream that is not bound or has no stride.
bool compileVertexInput(const VertexDeclaration& decl, const StreamView* streams,
                        VertexInput& out);

// Reads one element of vertex `index` as four floats; components the type lacks read as
// (0, 0, 0, 1).
void readElementFloats(const VertexInput::Element& e, std::uint32_t index, float out[4]);

// Reads vertices first .. first + count - 1 (the caller checked them against the limit).
void fetchVertices(const VertexInput& in, std::uint32_t first, std::uint32_t count,
                   TransformedVertex* out);

}  // namespace vexlor::platform::gpu::soft
