#include "platform/gpu/soft/clipping.h"

#include <cmath>

namespace vexlor::platform::gpu::soft {

namespace {

// Linear blend of every attribute: screen-space cuts keep rhw-weighted values straight.
TransformedVertex lerpVertex(const TransformedVertex& a, const TransformedVertex& b, float t) {
  TransformedVertex r = a;
  for (int i = 0; i < 4; ++i) r.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
  for (int i = 0; i < 3; ++i) r.normal[i] = a.normal[i] + (b.normal[i] - a.normal[i]) * t;
  auto mix = [t](std::uint32_t x, std::uint32_t y) {
    std::uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
      float cx = float((x >> s) & 255), cy = float((y >> s) & 255);
      out |= std::uint32_t(std::lround(cx + (cy - cx) * t)) << s;
    }
    return out;
  };
  r.diffuse = mix(a.diffuse, b.diffuse);
  r.specular = mix(a.specular, b.specular);
  r.fog = a.fog + (b.fog - a.fog) * t;
  r.pointSize = a.pointSize;
  for (int s = 0; s < kMaxTextureCoordSets; ++s)
    for (int i = 0; i < 4; ++i) r.tex[s][i] = a.tex[s][i] + (b.tex[s][i] - a.tex[s][i]) * t;
  return r;
}

// Distance inside the plane: axis 0 = x, 1 = y; sign +1 keeps v <= limit, -1 keeps v >= -limit.
float inside(const TransformedVertex& v, int axis, float sign) {
  return kGuardBand - sign * v.pos[axis];
}

}  // namespace

bool vertexUsable(const TransformedVertex& v) {
  return std::isfinite(v.pos[0]) && std::isfinite(v.pos[1]) && std::isfinite(v.pos[2]) &&
         std::isfinite(v.pos[3]) && v.pos[3] > 0.0f;
}

bool insideGuardBand(const TransformedVertex& v) {
  return std::fabs(v.pos[0]) <= kGuardBand && std::fabs(v.pos[1]) <= kGuardBand;
}

int clipTriangleToGuardBand(const TransformedVertex& a, const TransformedVertex& b,
                            const TransformedVertex& c, TransformedVertex* out) {
  TransformedVertex bufA[9], bufB[9];
  TransformedVertex* in = bufA;
  TransformedVertex* next = bufB;
  in[0] = a; in[1] = b; in[2] = c;
  int n = 3;
  for (int plane = 0; plane < 4 && n > 0; ++plane) {
    int axis = plane / 2;
    float sign = plane % 2 ? -1.0f : 1.0f;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const TransformedVertex& p = in[i];
      const TransformedVertex& q = in[(i + 1) % n];
      float dp = inside(p, axis, sign), dq = inside(q, axis, sign);
      if (dp >= 0) next[m++] = p;
      if ((dp >= 0) != (dq >= 0) && m < 9) next[m++] = lerpVertex(p, q, dp / (dp - dq));
    }
    std::swap(in, next);
    n = m;
  }
  for (int i = 0; i < n; ++i) out[i] = in[i];
  return n;
}

bool clipLineToGuardBand(TransformedVertex& a, TransformedVertex& b) {
  for (int plane = 0; plane < 4; ++plane) {
    int axis = plane / 2;
    float sign = plane % 2 ? -1.0f : 1.0f;
    float da = inside(a, axis, sign), db = inside(b, axis, sign);
    if (da < 0 && db < 0) return false;
    if (da < 0) a = lerpVertex(a, b, da / (da - db));
    else if (db < 0) b = lerpVertex(a, b, da / (da - db));
  }
  return true;
}

}  // namespace vexlor::platform::gpu::soft
