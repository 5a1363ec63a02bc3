#include "platform/gpu/soft/clipping.h"

#include <cmath>

namespace vexlor::platform::gpu::soft {

namespace {

std::uint32_t mixColor(std::uint32_t x, std::uint32_t y, float t) {
  std::uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const float cx = float((x >> s) & 255), cy = float((y >> s) & 255);
    out |= std::uint32_t(std::lround(cx + (cy - cx) * t)) << s;
  }
  return out;
}

// The vertex a fraction t of the way from a to b in clip space, where every attribute
// varies linearly (its screen position is made by projecting it).
TransformedVertex lerpClip(const TransformedVertex& a, const TransformedVertex& b, float t) {
  TransformedVertex r = a;
  for (int i = 0; i < 4; ++i) r.clip[i] = a.clip[i] + (b.clip[i] - a.clip[i]) * t;
  r.diffuse = mixColor(a.diffuse, b.diffuse, t);
  r.specular = mixColor(a.specular, b.specular, t);
  r.fog = a.fog + (b.fog - a.fog) * t;
  r.pointSize = a.pointSize + (b.pointSize - a.pointSize) * t;
  for (int s = 0; s < kMaxTextureCoordSets; ++s)
    for (int i = 0; i < 4; ++i) r.tex[s][i] = a.tex[s][i] + (b.tex[s][i] - a.tex[s][i]) * t;
  return r;
}

// The vertex a fraction t of the way from a to b on the screen. Screen position and rhw
// vary linearly there; the other attributes are linear only once multiplied by rhw.
TransformedVertex lerpScreen(const TransformedVertex& a, const TransformedVertex& b, float t) {
  TransformedVertex r = a;
  for (int i = 0; i < 4; ++i) r.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
  const float wa = a.pos[3], wb = b.pos[3];
  const float w = r.pos[3];
  // Weights of a and b that keep attributes perspective-correct.
  const float ta = w > 0.0f ? (1.0f - t) * wa / w : 1.0f - t, tb = w > 0.0f ? t * wb / w : t;
  auto mix = [&](float x, float y) { return x * ta + y * tb; };
  auto mixC = [&](std::uint32_t x, std::uint32_t y) {
    std::uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
      const float v = mix(float((x >> s) & 255), float((y >> s) & 255));
      out |= std::uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 255.0f))) << s;
    }
    return out;
  };
  r.diffuse = mixC(a.diffuse, b.diffuse);
  r.specular = mixC(a.specular, b.specular);
  r.fog = mix(a.fog, b.fog);
  r.pointSize = a.pointSize;
  for (int s = 0; s < kMaxTextureCoordSets; ++s)
    for (int i = 0; i < 4; ++i) r.tex[s][i] = mix(a.tex[s][i], b.tex[s][i]);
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

int clipTriangle(const VertexProcessing& vp, const TransformedVertex& a, const TransformedVertex& b,
                 const TransformedVertex& c, std::uint32_t planes, TransformedVertex* out) {
  TransformedVertex bufA[kMaxClippedVertices], bufB[kMaxClippedVertices];
  float dist[kMaxClippedVertices];
  TransformedVertex* in = bufA;
  TransformedVertex* next = bufB;
  in[0] = a;
  in[1] = b;
  in[2] = c;
  int n = 3;
  for (int plane = 0; plane < kClipPlaneCount && n > 0; ++plane) {
    if (!(planes & (1u << plane))) continue;
    for (int i = 0; i < n; ++i) dist[i] = planeDistance(vp, in[i], plane);
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      const bool pIn = dist[i] >= 0.0f, qIn = dist[j] >= 0.0f;
      if (pIn) next[m++] = in[i];
      // Cut from the inside vertex toward the outside one, so that two triangles sharing
      // the edge make the very same vertex there and leave no crack.
      if (pIn && !qIn) next[m++] = lerpClip(in[i], in[j], dist[i] / (dist[i] - dist[j]));
      else if (!pIn && qIn) next[m++] = lerpClip(in[j], in[i], dist[j] / (dist[j] - dist[i]));
    }
    std::swap(in, next);
    n = m;
  }
  for (int i = 0; i < n; ++i) {
    out[i] = in[i];
    out[i].outside = 0;
    projectVertex(vp, out[i]);
  }
  return n;
}

bool clipLine(const VertexProcessing& vp, TransformedVertex& a, TransformedVertex& b, std::uint32_t planes) {
  for (int plane = 0; plane < kClipPlaneCount; ++plane) {
    if (!(planes & (1u << plane))) continue;
    const float da = planeDistance(vp, a, plane), db = planeDistance(vp, b, plane);
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) a = lerpClip(b, a, db / (db - da));
    else if (db < 0.0f) b = lerpClip(a, b, da / (da - db));
  }
  a.outside = b.outside = 0;
  projectVertex(vp, a);
  projectVertex(vp, b);
  return true;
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
      if ((dp >= 0) != (dq >= 0) && m < 9) next[m++] = lerpScreen(p, q, dp / (dp - dq));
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
    if (da < 0) a = lerpScreen(a, b, da / (da - db));
    else if (db < 0) b = lerpScreen(a, b, da / (da - db));
  }
  return true;
}

}  // namespace vexlor::platform::gpu::soft
