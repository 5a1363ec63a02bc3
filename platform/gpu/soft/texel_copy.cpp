// The texel-copy rows, and the device's way to them for quads: pairs of pre-transformed
// triangles that make an unscaled, unturned rectangle are read straight from the vertex
// stream and drawn as one rectangle of copied rows, with no vertex fetched, no triangle
// set up and no edge walked.
#include "platform/gpu/soft/texel_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/soft/texel_runs.h"

namespace vexlor::platform::gpu::soft {

namespace {

constexpr double kGridLimit = 16384.0;  // 2^14

// On the 1/256 grid and inside +-2^14: a value every sum of the copy argument can hold.
// (Integer conversions instead of floor: this runs for every quad.)
bool onGrid(double v) {
  return std::fabs(v) < kGridLimit && v * 256.0 == double(std::int32_t(v * 256.0));
}

// floor and ceil of values well inside the int range.
int floorInt(double v) {
  const int t = int(v);
  return double(t) > v ? t - 1 : t;
}
int ceilInt(double v) {
  const int t = int(v);
  return double(t) < v ? t + 1 : t;
}

bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The texel offset along one axis. `at` is the texel coordinate (in texels) the plane
// gives at the reference point `ref`, so pixel p reads coordinate at - ref + p exactly:
// a point sample takes the texel it falls in, a bilinear one needs it on a texel centre
// to weigh that texel alone.
bool axisOffset(double at, double ref, bool linear, int& out) {
  const double a = at - ref;
  if (linear) {
    out = floorInt(a - 0.5);
    return a - 0.5 == double(out);
  }
  out = floorInt(a);
  return true;
}

std::uint32_t flatDiffuseOf(const Gradients& g) {
  if (g.flat) return g.flatDiffuse;
  std::uint32_t c = 0;
  for (int i = 0; i < 4; ++i) {
    // As the general routine rounds a channel: these planes are flat.
    const float v = g.diffuse[i].a;
    const std::uint32_t ch = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : std::uint32_t(v + 0.5f);
    c |= ch << (8 * i);
  }
  return c;
}

bool flatDiffuse(const Gradients& g) {
  if (g.flat) return true;
  for (const Plane& p : g.diffuse)
    if (p.dx != 0.0f || p.dy != 0.0f) return false;
  return true;
}

}  // namespace

bool texelsOneToOne(const PixelContext& c, const Gradients& g, TexelOffset& out) {
  const SamplerView* s = c.samplers[0];
  if (!c.copyRoutine || !s || g.perspective || !flatDiffuse(g)) return false;
  const MipLevelView& l = s->level[0][0];
  if (!powerOfTwo(l.width) || !powerOfTwo(l.height)) return false;
  const Plane& pu = g.tex[c.stages[0].texCoordIndex][0];
  const Plane& pv = g.tex[c.stages[0].texCoordIndex][1];
  const double w = l.width, h = l.height;
  if (double(pu.dx) * w != 1.0 || pu.dy != 0.0f || pv.dx != 0.0f || double(pv.dy) * h != 1.0) return false;
  const double u = double(pu.a) * w, v = double(pv.a) * h;
  if (!onGrid(g.refX) || !onGrid(g.refY) || !onGrid(u) || !onGrid(v)) return false;
  const bool linear = s->magFilter == TextureFilter::Linear;
  return axisOffset(u, g.refX, linear, out.dx) && axisOffset(v, g.refY, linear, out.dy);
}

namespace {

TexelCopyRows copyJob(const PixelContext& c, const Gradients& g, const TexelOffset& o, const CopyCaches& caches) {
  const SamplerView& s = *c.samplers[0];
  const MipLevelView& l = s.level[0][0];
  return TexelCopyRows{l.texels,
                       l.pitch,
                       s.alphaOr,
                       o.dx,
                       o.dy,
                       flatDiffuseOf(g),
                       Shading{c.fastModulateColor, c.fastAlphaMode},
                       c.alphaTest,
                       c.alphaFunc,
                       c.alphaRef,
                       c.color,
                       c.colorPitch,
                       c.colorFormat == Format::X8R8G8B8 ? 0xFF000000U : 0,
                       caches.level ? caches.level->runs(l) : nullptr,
                       caches.targetOpaque};
}

}  // namespace

CopyCaches copyCachesOf(const PixelContext& c) {
  const SoftSurfaceCache* target = c.colorTarget ? SoftSurfaceCache::find(*c.colorTarget) : nullptr;
  return CopyCaches{c.copyLevel ? &SoftSurfaceCache::of(*c.copyLevel) : nullptr, target && target->opaqueUnused};
}

namespace {

// A rectangle's runs copied to pixels from (x, y) as the copy kernels' run walk copies
// them: each distinct texel shaded once (by the kernels' own shading, so the bytes are
// theirs), opaque runs filled, translucent ones blended, clear ones over an opaque-kept
// target skipped. No alpha test (the caller sends those to the kernels).
template <bool Blend>
void copyInk(const SpanKernels& k, const TexelCopyRows& job, const RectInk& ink, int x, int y) {
  const std::uint32_t xMask = job.xMask, alphaOr = job.alphaOr;
  // As in the kernels: with the texel's alpha in the result, a clear texel shades clear.
  const bool clearStaysClear = Blend && job.how.alphaMode != 2;
  const bool skipClear = clearStaysClear && (!xMask || job.targetOpaque);
  const std::vector<InkSpan>& spans = skipClear && !(alphaOr >> 24) ? ink.lit : ink.all;
  // The rectangle's few texels, each shaded once for the draw.
  std::uint32_t shaded[RectInk::kMaxTexels];
  for (int i = 0; i < ink.texelCount; ++i) {
    const std::uint32_t t = ink.texels[i] | alphaOr;
    k.shade[0](&t, job.diffuse, job.how, &shaded[i], 1, 0);
  }
  auto* const origin = reinterpret_cast<std::uint8_t*>(job.color + std::size_t(y) * job.colorPitch) + 4 * std::size_t(x);
  for (const InkSpan& span : spans) {
    std::uint32_t* p =
        reinterpret_cast<std::uint32_t*>(origin + std::size_t(span.y) * job.colorPitch) + span.x;
    const int n = span.n;
    if (!((ink.texels[span.texel] | alphaOr) >> 24) && clearStaysClear) {
      if (!skipClear)
        for (int i = 0; i < n; ++i) p[i] |= xMask;
      continue;
    }
    const std::uint32_t s = shaded[span.texel];
    const std::uint32_t a = s >> 24;
    if (!Blend || a == 255) {
      std::fill_n(p, n, s | xMask);
    } else if (a != 0) {
      k.blendColor(s, p, n, xMask);
    } else if (xMask && !job.targetOpaque) {
      for (int i = 0; i < n; ++i) p[i] |= xMask;
    }
  }
}

}  // namespace

void copyTexelRect(const PixelContext& c, const Gradients& g, const TexelOffset& o, const CopyCaches& caches, int x0,
                   int x1, int y0, int y1) {
  const MipLevelView& l = c.samplers[0]->level[0][0];
  if (y0 + o.dy >= 0 && y1 + o.dy <= l.height && x0 + o.dx >= 0 && x1 + o.dx <= l.width) {
    const TexelCopyRows job = copyJob(c, g, o, caches);
    // A level whose runs pay, drawn a small rectangle at a time (glyphs): the rectangle's
    // own runs, kept, instead of a look-up in the level's runs for each row.
    if (job.runs && !job.alphaTest) {
      if (RectInk* ink = caches.level->ink(l, x0 + o.dx, y0 + o.dy, x1 - x0, y1 - y0)) {
        if (c.blend) copyInk<true>(*c.kernels, job, *ink, x0, y0);
        else copyInk<false>(*c.kernels, job, *ink, x0, y0);
        return;
      }
    }
    c.kernels->copyRows[c.blend](job, y0, y1 - y0, &x0, &x1, 0);
    return;
  }
  // Some rows reach past the level: row by row, each where it belongs.
  int from[64], to[64];
  std::fill_n(from, 64, x0);
  std::fill_n(to, 64, x1);
  for (int y = y0; y < y1; y += 64) c.copyRows(c, g, y, std::min(64, y1 - y), from, to);
}

template <bool Blend>
void texelCopyRows(const PixelContext& c, const Gradients& g, int y, int rows, const int* x0, const int* x1) {
  TexelOffset o;
  if (!texelsOneToOne(c, g, o)) {
    for (int k = 0; k < rows; ++k)
      if (x0[k] < x1[k]) c.affineSpan(c, g, y + k, x0[k], x1[k]);
    return;
  }
  const MipLevelView& l = c.samplers[0]->level[0][0];
  const TexelCopyRows job = copyJob(c, g, o, copyCachesOf(c));
  // Runs of rows whose texels lie inside the level go to the kernels together; a row that
  // reaches outside takes the sampler's addressing through the state's own routine.
  int start = 0;
  for (int k = 0; k <= rows; ++k) {
    const bool inside = k < rows && (x0[k] >= x1[k] || (unsigned(y + k + o.dy) < unsigned(l.height) &&
                                                        x0[k] + o.dx >= 0 && x1[k] + o.dx <= l.width));
    if (inside) continue;
    if (k > start) c.kernels->copyRows[Blend](job, y + start, k - start, x0 + start, x1 + start, 1);
    if (k < rows) c.affineSpan(c, g, y + k, x0[k], x1[k]);
    start = k + 1;
  }
}

template <bool Blend>
void texelCopySpan(const PixelContext& c, const Gradients& g, int y, int x0, int x1) {
  texelCopyRows<Blend>(c, g, y, 1, &x0, &x1);
}

template void texelCopyRows<false>(const PixelContext&, const Gradients&, int, int, const int*, const int*);
template void texelCopyRows<true>(const PixelContext&, const Gradients&, int, int, const int*, const int*);
template void texelCopySpan<false>(const PixelContext&, const Gradients&, int, int, int);
template void texelCopySpan<true>(const PixelContext&, const Gradients&, int, int, int);

// ---- Quads straight from the vertex stream -------------------------------------------

namespace {

struct QuadVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};

float floatAt(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// A vertex as fetch would read it, for the elements a texel copy looks at.
QuadVertex readQuadVertex(const VertexInput& in, const VertexInput::Element& tex, std::uint32_t i) {
  const std::uint8_t* p = in.position.base + std::size_t(i) * in.position.stride;
  QuadVertex v{floatAt(p), floatAt(p + 4), floatAt(p + 8), floatAt(p + 12), 0xFFFFFFFFU, 0.0f, 0.0f};
  if (in.diffuse.present) std::memcpy(&v.diffuse, in.diffuse.base + std::size_t(i) * in.diffuse.stride, 4);
  const std::uint8_t* t = tex.base + std::size_t(i) * tex.stride;
  v.u = floatAt(t);
  v.v = floatAt(t + 4);
  return v;
}

// The rectangle two triangles cover when they split it along a diagonal, in pixels and
// texels. Setup would give both triangles the planes of the one affine mapping (every
// vertex and texel coordinate on the grid, the mapping exact), and the top-left rule
// gives each pixel centre of the rectangle to exactly one of them: so the rectangle's
// pixels and what the general routine shades them with are the quad's.
struct CopyQuad {
  float left, top, right, bottom;
  float uLeft, vTop;  // texture coordinates on the left and top edges
  float z, rhw;
  std::uint32_t diffuse;
};

bool copyQuadOf(const QuadVertex* const (&t)[2][3], Cull cull, int width, int height, CopyQuad& q) {
  const QuadVertex& first = *t[0][0];
  // What setup would refuse, and what would make colours or depth steps vary.
  if (!(first.rhw > 0.0f) || !std::isfinite(first.rhw)) return false;
  float left = first.x, right = first.x, top = first.y, bottom = first.y;
  for (const auto& tri : t) {
    for (const QuadVertex* v : tri) {
      if (v->rhw != first.rhw || v->diffuse != first.diffuse || !std::isfinite(v->z)) return false;
      left = std::min(left, v->x);
      right = std::max(right, v->x);
      top = std::min(top, v->y);
      bottom = std::max(bottom, v->y);
    }
  }
  // Inside the guard band (nothing clipped before setup), on the grid, not empty.
  if (!(left < right && top < bottom) || !onGrid(left) || !onGrid(right) || !onGrid(top) || !onGrid(bottom) ||
      -left > kGuardBand || right > kGuardBand || -top > kGuardBand || bottom > kGuardBand)
    return false;
  // Each vertex a corner; u the same down each side, v along each edge.
  float u[2] = {0, 0}, v[2] = {0, 0};
  bool seenU[2] = {false, false}, seenV[2] = {false, false};
  int missing[2];
  for (int k = 0; k < 2; ++k) {
    int corners = 0;
    for (const QuadVertex* p : t[k]) {
      const int cx = p->x == right, cy = p->y == bottom;
      if ((!cx && p->x != left) || (!cy && p->y != top)) return false;
      corners |= 1 << (cx | cy << 1);
      if (seenU[cx] && u[cx] != p->u) return false;
      if (seenV[cy] && v[cy] != p->v) return false;
      u[cx] = p->u, seenU[cx] = true;
      v[cy] = p->v, seenV[cy] = true;
    }
    // Three corners each, the two left out facing each other across the diagonal.
    if (corners != 7 && corners != 11 && corners != 13 && corners != 14) return false;
    missing[k] = __builtin_ctz(unsigned(~corners & 15));
    // Clockwise on screen is the front; a quad with a culled half goes the general way.
    const QuadVertex &a = *t[k][0], &b = *t[k][1], &c = *t[k][2];
    const double area = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
    if ((cull == Cull::Ccw && area < 0) || (cull == Cull::Cw && area > 0)) return false;
  }
  if ((missing[0] ^ missing[1]) != 3) return false;
  // One texel per pixel, exactly: coordinates on the grid, as far apart as the edges.
  const double uL = double(u[0]) * width, uR = double(u[1]) * width;
  const double vT = double(v[0]) * height, vB = double(v[1]) * height;
  if (!onGrid(uL) || !onGrid(uR) || !onGrid(vT) || !onGrid(vB) || uR - uL != double(right) - left ||
      vB - vT != double(bottom) - top)
    return false;
  q.left = left;
  q.right = right;
  q.top = top;
  q.bottom = bottom;
  q.uLeft = u[0];
  q.vTop = v[0];
  q.z = first.z;
  q.rhw = first.rhw;
  q.diffuse = first.diffuse;
  return true;
}

// The order the text module and sprite batches write a quad in: left-bottom, left-top,
// right-bottom, then right-top, right-bottom, left-top. Recognised with a few compares
// before the general look at the six corners, as strings are mostly such quads and the
// general look costs as much as copying a small glyph. It takes only quads copyQuadOf
// takes, and makes the same CopyQuad of them; the rest go to copyQuadOf.
bool listQuadOf(const std::uint8_t* p, Cull cull, int width, int height, CopyQuad& q) {
  constexpr std::size_t kSize = sizeof(QuadVertex);
  static_assert(kSize == 28);
  // (Compared where they lie: a copy first would make the compares wait for its stores.)
  if (std::memcmp(p + 4 * kSize, p + 2 * kSize, kSize) != 0 || std::memcmp(p + 5 * kSize, p + kSize, kSize) != 0)
    return false;
  QuadVertex v[4];
  std::memcpy(v, p, sizeof v);
  const QuadVertex &lb = v[0], &lt = v[1], &rb = v[2], &rt = v[3];
  if (lb.x != lt.x || rb.x != rt.x || lb.y != rb.y || lt.y != rt.y || lb.u != lt.u || rb.u != rt.u ||
      lb.v != rb.v || lt.v != rt.v)
    return false;
  if (!(lb.rhw > 0.0f) || !std::isfinite(lb.rhw) || lt.rhw != lb.rhw || rb.rhw != lb.rhw || rt.rhw != lb.rhw ||
      lt.diffuse != lb.diffuse || rb.diffuse != lb.diffuse || rt.diffuse != lb.diffuse || !std::isfinite(lb.z) ||
      !std::isfinite(lt.z) || !std::isfinite(rb.z) || !std::isfinite(rt.z))
    return false;
  const float left = lb.x, right = rb.x, top = lt.y, bottom = lb.y;
  if (!(left < right && top < bottom) || !onGrid(left) || !onGrid(right) || !onGrid(top) || !onGrid(bottom) ||
      -left > kGuardBand || right > kGuardBand || -top > kGuardBand || bottom > kGuardBand)
    return false;
  // Both halves turn clockwise on screen.
  if (cull == Cull::Cw) return false;
  const double uL = double(lb.u) * width, uR = double(rb.u) * width;
  const double vT = double(lt.v) * height, vB = double(lb.v) * height;
  if (!onGrid(uL) || !onGrid(uR) || !onGrid(vT) || !onGrid(vB) || uR - uL != double(right) - left ||
      vB - vT != double(bottom) - top)
    return false;
  q = CopyQuad{left, top, right, bottom, lb.u, lt.v, lb.z, lb.rhw, lb.diffuse};
  return true;
}

}  // namespace

bool SoftwareDevice::drawCopiedQuads(PrimitiveType type, std::uint32_t count, const VertexInput& in,
                                     std::uint32_t first) {
  if ((type != PrimitiveType::TriangleList && type != PrimitiveType::TriangleStrip) || fill_ != FillMode::Solid ||
      count < 2 || !pixel_.samplers[0])
    return false;
  const int set = pixel_.stages[0].texCoordIndex;
  const VertexInput::Element& tex = in.tex[set];
  if (in.position.type != DeclType::Float4 || (in.diffuse.present && in.diffuse.type != DeclType::Color) ||
      !tex.present || (tex.type != DeclType::Float2 && tex.type != DeclType::Float3 && tex.type != DeclType::Float4))
    return false;
  const MipLevelView& level = pixel_.samplers[0]->level[0][0];
  const bool list = type == PrimitiveType::TriangleList;
  // Vertices laid out as QuadVertex, one after the other (as text and sprites write them).
  const std::uint8_t* const base = in.position.base;
  const bool packed = list && in.position.stride == sizeof(QuadVertex) && in.diffuse.present &&
                      in.diffuse.base == base + 16 && in.diffuse.stride == sizeof(QuadVertex) && tex.base == base + 20 &&
                      tex.stride == sizeof(QuadVertex);
  // Triangle i's vertices in the order it is drawn (every other strip triangle turned round).
  auto corners = [&](std::uint32_t i, std::uint32_t (&out)[3]) {
    if (list) {
      out[0] = first + 3 * i, out[1] = out[0] + 1, out[2] = out[0] + 2;
    } else if (i & 1) {
      out[0] = first + i + 1, out[1] = first + i, out[2] = first + i + 2;
    } else {
      out[0] = first + i, out[1] = first + i + 1, out[2] = first + i + 2;
    }
  };
  // A triangle that is no half of a quad: fetched and drawn as drawPrimitives would.
  auto drawFetched = [&](std::uint32_t i) {
    const std::uint32_t base = list ? first + 3 * i : first + i;
    TransformedVertex v[3];
    fetchVertices(in, base, 3, v);
    processVertices(vertexProcessing_, in, v, 3);
    if (!list && (i & 1)) drawTriangle(v[1], v[0], v[2], v[0]);
    else drawTriangle(v[0], v[1], v[2], v[0]);
  };

  // What the texture and the target keep for copies, looked up once for the draw.
  const CopyCaches caches = copyCachesOf(pixel_);
  Gradients& g = copyGradients_;
  g.perspective = false;
  g.flat = true;
  g.flatSpecular = 0;
  g.texSetMask = setup_.texSetMask;
  g.texComponents = setup_.texComponents;
  for (std::uint32_t i = 0; i < count;) {
    bool drawn = false;
    if (i + 1 < count) {
      CopyQuad q;
      TexelOffset o;
      bool quad = false;
      if (packed) {
        quad = listQuadOf(base + std::size_t(first + 3 * i) * sizeof(QuadVertex), cull_, level.width, level.height, q);
      }
      if (!quad) {
        QuadVertex v[6];
        std::uint32_t idx[2][3];
        corners(i, idx[0]);
        corners(i + 1, idx[1]);
        for (int k = 0; k < 6; ++k) v[k] = readQuadVertex(in, tex, idx[k / 3][k % 3]);
        const QuadVertex* const t[2][3] = {{&v[0], &v[1], &v[2]}, {&v[3], &v[4], &v[5]}};
        quad = copyQuadOf(t, cull_, level.width, level.height, q);
      }
      if (quad) {
        // The planes setup would give the quad's triangles.
        g.refX = q.left;
        g.refY = q.top;
        g.tex[set][0] = Plane{q.uLeft, 1.0f / float(level.width), 0.0f};
        g.tex[set][1] = Plane{q.vTop, 0.0f, 1.0f / float(level.height)};
        g.flatDiffuse = q.diffuse;
        for (int c = 0; c < 4; ++c) g.diffuse[c] = Plane{float((q.diffuse >> (8 * c)) & 255), 0.0f, 0.0f};
        g.z = Plane{q.z, 0.0f, 0.0f};
        g.rhw = Plane{q.rhw, 0.0f, 0.0f};
        drawn = texelsOneToOne(pixel_, g, o);
      }
      if (drawn) {
        // Pixel centres inside: left and top edges in, right and bottom out.
        const int x0 = std::max(ceilInt(q.left), clip_.x0), x1 = std::min(ceilInt(q.right), clip_.x1);
        const int y0 = std::max(ceilInt(q.top), clip_.y0), y1 = std::min(ceilInt(q.bottom), clip_.y1);
        if (x0 < x1 && y0 < y1) copyTexelRect(pixel_, g, o, caches, x0, x1, y0, y1);
        copied_ = true;
        i += 2;
        continue;
      }
    }
    // A draw that does not begin with a quad is the general path's from the start.
    if (i == 0) return false;
    drawFetched(i);
    ++i;
  }
  return true;
}

}  // namespace vexlor::platform::gpu::soft
