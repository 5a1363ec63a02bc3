/*
 * Prepares one primitive at a time for rasterization from transformed vertices. Triangles get
 * fixed-point edge equations and attribute planes, lines get planes that vary along their longer
 * axis only, and points get constant planes. Coverage and facing use positions snapped to
 * 1/kSubpixel of a pixel in 64-bit integers. Attribute planes are solved in double from the
 * unsnapped positions, relative to the first vertex, which becomes refX and refY.
 */
#include "platform/gpu/soft/primitive_setup.h"

#include <algorithm>
#include <cmath>

namespace vexlor::platform::gpu::soft {

namespace {

// Rounds to the nearest 1/kSubpixel of a pixel: with kSubpixel 256, 10.3 becomes llround(2636.8) =
// 2637.
std::int64_t snap(float v) { return std::int64_t(std::llround(double(v) * kSubpixel)); }

float channel(std::uint32_t c, int i) { return float((c >> (8 * i)) & 255); }

// Plane through three values at the three vertex positions.
Plane plane3(double a0, double a1, double a2, double e1x, double e1y, double e2x, double e2y,
             double invArea) {
  Plane p;
  p.a = float(a0);
  // Cramer's rule on the two edge vectors, so dx e1x + dy e1y = a1 - a0 and likewise for e2. For
  // e1 = (1, 0), e2 = (0, 1), invArea 1 and values 0, 2, 5 this gives dx 2 and dy 5.
  p.dx = float(((a1 - a0) * e2y - (a2 - a0) * e1y) * invArea);
  p.dy = float(((a2 - a0) * e1x - (a1 - a0) * e2x) * invArea);
  return p;
}

}  // namespace

Facing triangleFacing(const TransformedVertex& a, const TransformedVertex& b,
                      const TransformedVertex& c) {
  std::int64_t x0 = snap(a.pos[0]), y0 = snap(a.pos[1]);
  std::int64_t area = (snap(b.pos[0]) - x0) * (snap(c.pos[1]) - y0) -
                      (snap(c.pos[0]) - x0) * (snap(b.pos[1]) - y0);
  return area > 0 ? Facing::Front : area < 0 ? Facing::Back : Facing::Degenerate;
}

bool setupTriangle(const TransformedVertex& v0, const TransformedVertex& v1,
                   const TransformedVertex& v2, const TransformedVertex& provoking,
                   const SetupOptions& options, TriangleEdges& edges, Gradients& g) {
  std::int64_t X[3] = {snap(v0.pos[0]), snap(v1.pos[0]), snap(v2.pos[0])};
  std::int64_t Y[3] = {snap(v0.pos[1]), snap(v1.pos[1]), snap(v2.pos[1])};
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  // The triangle is collinear after snapping, so no pixel centre can pass all three edges. A
  // sliver thinner than a subpixel is dropped here even when its float area is not zero.
  if (area == 0) return false;
  g.backFacing = area < 0;
  // Edges are built on the clockwise order so that inside is positive.
  int order[3] = {0, 1, 2};
  // Swapping vertices 1 and 2 of a back-facing triangle makes the walk wind the positive way, so
  // one inside test serves both windings.
  if (area < 0) { order[1] = 2; order[2] = 1; }
  for (int i = 0; i < 3; ++i) {
    int p = order[i], q = order[(i + 1) % 3];
    std::int64_t dX = X[q] - X[p], dY = Y[q] - Y[p];
    edges.a[i] = -dY * kSubpixel;
    edges.b[i] = dX * kSubpixel;
    // E is the cross product of the edge with the pixel centre taken relative to the edge's start,
    // in subpixel squared. a and b carry kSubpixel because pixel coordinates enter unscaled.
    edges.c[i] = dY * X[p] - dX * Y[p];
    bool topLeft = dY < 0 || (dY == 0 && dX > 0);
    // A centre exactly on an edge (E = 0) counts only on edges going up or running right along a
    // horizontal. The other edges need E >= 1, so a centre on an edge shared by two triangles is
    // drawn by one of them.
    edges.bias[i] = topLeft ? 0 : 1;
  }
  std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  auto floorDiv = [](std::int64_t n, std::int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
  edges.yMin = int(-floorDiv(-minY, kSubpixel));  // ceil
  // Keeps the rows whose centre lies within the snapped vertical extent: minY -100 and maxY 600
  // give ceil(-0.39) = 0 and floor(2.34) = 2.
  edges.yMax = int(floorDiv(maxY, kSubpixel));

  // Attribute planes, in double for stability, relative to vertex 0.
  double e1x = double(v1.pos[0]) - v0.pos[0], e1y = double(v1.pos[1]) - v0.pos[1];
  double e2x = double(v2.pos[0]) - v0.pos[0], e2y = double(v2.pos[1]) - v0.pos[1];
  double fa = e1x * e2y - e2x * e1y;
  // The planes divide by the unsnapped area, so it is checked on its own; snapping can make it
  // differ from the snapped area.
  if (fa == 0) return false;
  double inv = 1.0 / fa;
  g.refX = v0.pos[0];
  g.refY = v0.pos[1];
  auto pl = [&](double a0, double a1, double a2) { return plane3(a0, a1, a2, e1x, e1y, e2x, e2y, inv); };
  g.z = pl(v0.pos[2], v1.pos[2], v2.pos[2]);
  if (options.depthBias != 0.0f || options.slopeScaleDepthBias != 0.0f)
    g.z.a += options.depthBias + options.slopeScaleDepthBias * std::max(std::fabs(g.z.dx), std::fabs(g.z.dy));
  double w0 = v0.pos[3], w1 = v1.pos[3], w2 = v2.pos[3];
  // When rhw is equal at all three vertices, the multipliers below stay 1 and attributes are
  // planed directly.
  g.perspective = !(w0 == w1 && w1 == w2);
  g.rhw = pl(w0, w1, w2);
  g.flat = options.flat;
  g.flatDiffuse = provoking.diffuse;
  g.flatSpecular = provoking.specular;
  // Across a primitive whose rhw varies, attributes are interpolated as value x rhw.
  const double m0 = g.perspective ? w0 : 1.0, m1 = g.perspective ? w1 : 1.0, m2 = g.perspective ? w2 : 1.0;
  auto plw = [&](double a0, double a1, double a2) { return pl(a0 * m0, a1 * m1, a2 * m2); };
  if (options.flat) {
    for (int i = 0; i < 4; ++i) {
      g.diffuse[i] = Plane{channel(provoking.diffuse, i), 0, 0};
      g.specular[i] = Plane{channel(provoking.specular, i), 0, 0};
    }
    // The flat branch fills specular and fog whatever the options say. The smooth branch leaves
    // them as g held them when specular or fog is off.
    g.fog = Plane{provoking.fog, 0, 0};
  } else {
    for (int i = 0; i < 4; ++i)
      g.diffuse[i] = plw(channel(v0.diffuse, i), channel(v1.diffuse, i), channel(v2.diffuse, i));
    if (options.specular)
      for (int i = 0; i < 4; ++i)
        g.specular[i] = plw(channel(v0.specular, i), channel(v1.specular, i), channel(v2.specular, i));
    if (options.fog) g.fog = plw(v0.fog, v1.fog, v2.fog);
  }
  g.texSetMask = options.texSetMask;
  g.texComponents = options.texComponents;
  for (int s = 0; s < kMaxTextureCoordSets; ++s) {
    if (!(options.texSetMask & (1u << s))) continue;
    // Only sets in the mask, and only their first texComponents coordinates, are planed; the rest
    // of g.tex is left as it was.
    for (int c = 0; c < options.texComponents; ++c) g.tex[s][c] = plw(v0.tex[s][c], v1.tex[s][c], v2.tex[s][c]);
  }
  return true;
}

void setupLine(const TransformedVertex& v0, const TransformedVertex& v1,
               const SetupOptions& options, Gradients& g) {
  double dx = double(v1.pos[0]) - v0.pos[0], dy = double(v1.pos[1]) - v0.pos[1];
  bool xMajor = std::fabs(dx) >= std::fabs(dy);
  double len = xMajor ? dx : dy;
  // Slope runs along the major axis only: x from 10 to 14 with z from 0.2 to 0.6 gives dz/dx 0.1
  // and dy 0. A zero-length line gets inv 0, so all its planes are constant.
  double inv = len != 0 ? 1.0 / len : 0.0;
  auto pl = [&](double a0, double a1) {
    Plane p;
    p.a = float(a0);
    float d = float((a1 - a0) * inv);
    (xMajor ? p.dx : p.dy) = d;
    return p;
  };
  g.refX = v0.pos[0];
  g.refY = v0.pos[1];
  g.backFacing = false;
  g.z = pl(v0.pos[2], v1.pos[2]);
  g.z.a += options.depthBias;
  const double w0 = v0.pos[3], w1 = v1.pos[3];
  g.perspective = w0 != w1;
  g.rhw = pl(w0, w1);
  const double m0 = g.perspective ? w0 : 1.0, m1 = g.perspective ? w1 : 1.0;
  auto plw = [&](double a0, double a1) { return pl(a0 * m0, a1 * m1); };
  g.flat = options.flat;
  g.flatDiffuse = v0.diffuse;
  g.flatSpecular = v0.specular;
  for (int i = 0; i < 4; ++i) {
    g.diffuse[i] = options.flat ? Plane{channel(v0.diffuse, i), 0, 0}
                                : plw(channel(v0.diffuse, i), channel(v1.diffuse, i));
    g.specular[i] = options.flat ? Plane{channel(v0.specular, i), 0, 0}
                                 : plw(channel(v0.specular, i), channel(v1.specular, i));
  }
  g.fog = options.flat ? Plane{v0.fog, 0, 0} : plw(v0.fog, v1.fog);
  g.texSetMask = options.texSetMask;
  g.texComponents = options.texComponents;
  for (int s = 0; s < kMaxTextureCoordSets; ++s) {
    if (!(options.texSetMask & (1u << s))) continue;
    for (int c = 0; c < options.texComponents; ++c) g.tex[s][c] = plw(v0.tex[s][c], v1.tex[s][c]);
  }
}

void setupPoint(const TransformedVertex& v, float size, const SetupOptions& options, Gradients& g) {
  g.refX = v.pos[0];
  g.refY = v.pos[1];
  g.backFacing = false;
  g.perspective = false;
  g.z = Plane{v.pos[2] + options.depthBias, 0, 0};
  g.rhw = Plane{v.pos[3], 0, 0};
  g.fog = Plane{v.fog, 0, 0};
  g.flat = true;
  g.flatDiffuse = v.diffuse;
  g.flatSpecular = v.specular;
  for (int i = 0; i < 4; ++i) {
    g.diffuse[i] = Plane{channel(v.diffuse, i), 0, 0};
    g.specular[i] = Plane{channel(v.specular, i), 0, 0};
  }
  g.texSetMask = options.texSetMask;
  g.texComponents = options.texComponents;
  for (int s = 0; s < kMaxTextureCoordSets; ++s)
    for (int c = 0; c < 4; ++c) g.tex[s][c] = Plane{v.tex[s][c], 0, 0};
  if (options.sprite) {
    // Pixel x samples u = (x - left edge) / size, the left edge half the size left of the
    // centre; v the same way down.
    const float step = 1.0f / std::max(size, 1.0f);
    for (int s = 0; s < kMaxTextureCoordSets; ++s) {
      g.tex[s][0] = Plane{0.5f, step, 0};
      g.tex[s][1] = Plane{0.5f, 0, step};
    }
  }
}

}  // namespace vexlor::platform::gpu::soft
