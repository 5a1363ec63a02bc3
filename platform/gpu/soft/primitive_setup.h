// Primitive setup: fixed-point edge equations and attribute planes for triangles, and
// the equivalent planes for lines and points, ready for rasterization.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/vertex_fetch.h"

namespace vexlor::platform::gpu::soft {

// value(x, y) = a + dx * (x - refX) + dy * (y - refY)
struct Plane {
  float a = 0, dx = 0, dy = 0;
};

// What the pixel pipeline interpolates over one primitive. Colours are in 0..255.
// With perspective set, colours, fog and texture coordinates are stored multiplied by rhw
// and divided back per pixel (by the rhw plane's value there).
struct Gradients {
  float refX = 0, refY = 0;
  Plane z, rhw, fog;
  Plane diffuse[4];   // b, g, r, a
  Plane specular[4];  // b, g, r, a
  Plane tex[kMaxTextureCoordSets][4];
  std::uint32_t texSetMask = 0;  // sets that are interpolated
  int texComponents = 2;         // 2, or 3 when a cube texture reads a third
  bool perspective = false;
  bool flat = false;             // colours are constant
  bool backFacing = false;
  std::uint32_t flatDiffuse = 0, flatSpecular = 0;
};

inline float planeAt(const Plane& p, float dx, float dy) { return p.a + p.dx * dx + p.dy * dy; }

// Subpixel precision of vertex positions.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixel = 1 << kSubpixelBits;

struct TriangleEdges {
  std::int64_t a[3], b[3], c[3];  // E = a x + b y + c at pixel centre (x, y) * kSubpixel
  std::int64_t bias[3];           // 0 on top and left edges, else 1
  int yMin = 0, yMax = -1;        // pixel rows that may be covered (inclusive)
};

struct SetupOptions {
  std::uint32_t texSetMask = 0;
  int texComponents = 2;
  bool flat = false;
  bool specular = true;  // the specular colour is read (added, or a stage argument)
  bool fog = true;       // the fog plane is read
  float depthBias = 0, slopeScaleDepthBias = 0;
  bool sprite = false;   // points carry texture coordinates 0..1 across their square
};

enum class Facing { Front, Back, Degenerate };

// Which way the triangle faces on screen: clockwise is front (area > 0 in y-down space).
Facing triangleFacing(const TransformedVertex& a, const TransformedVertex& b,
                      const TransformedVertex& c);

// Fills edges and gradients; false for a degenerate triangle. `provoking` gives the
// colours of flat shading.
bool setupTriangle(const TransformedVertex& v0, const TransformedVertex& v1,
                   const TransformedVertex& v2, const TransformedVertex& provoking,
                   const SetupOptions& options, TriangleEdges& edges, Gradients& g);

// Gradients along a line from v0 to v1 (attributes vary along the major axis only).
void setupLine(const TransformedVertex& v0, const TransformedVertex& v1,
               const SetupOptions& options, Gradients& g);

// Constant gradients from one vertex, or for a point sprite of `size` pixels texture
// coordinates running from (0, 0) at its top-left corner to (1, 1) at its bottom right.
void setupPoint(const TransformedVertex& v, float size, const SetupOptions& options, Gradients& g);

}  // namespace vexlor::platform::gpu::soft
