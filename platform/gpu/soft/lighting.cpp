/*
 * Turns device state into a LightingSetup once per draw and lights single vertices from it.
 * prepareLighting walks the light map in index order, copying at most kMaxActiveLights enabled
 * lights into camera space through the view matrix, and unpacks the global ambient, material and
 * lighting switches. resolveSources then decides per draw which material colour comes from the
 * material and which from a vertex colour, given what the vertices carry. lightVertex uses both
 * results for each vertex and overwrites that vertex's diffuse and specular words in place.
 */
#include "platform/gpu/soft/lighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexlor::platform::gpu::soft {

namespace {

void toFloats(const ColorValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Lights keep only r, g and b; their alpha is dropped.
void rgb(const ColorValue& c, float out[3]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
}

// Vector (w = 0) or point (w = 1) through the view matrix, row-vector convention.
void throughView(const Matrix& m, const Vector3& v, float w, float out[3]) {
  // out is [v, w] times the first three columns of m; w = 0 leaves out the translation row, so a
  // direction is only rotated and scaled.
  for (int c = 0; c < 3; ++c) out[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + w * m.m[3][c];
}

// Returns false and leaves v as it was when the length is zero, NaN or infinite, so each caller
// chooses its own fallback direction.
bool normalize(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(l > 0.0f) || !std::isfinite(l)) return false;
  v[0] /= l;
  v[1] /= l;
  v[2] /= l;
  return true;
}

// x^p for x >= 0. Whole powers (the usual shininess) multiply instead of calling pow,
// which costs more than the rest of a light; both give deterministic results.
float specularPower(float x, float p) {
  // A power of 0 gives 1 even for x = 0, since it is checked before x; otherwise a non-positive or
  // NaN x gives 0.
  if (p == 0.0f) return 1.0f;
  if (!(x > 0.0f)) return 0.0f;
  // Binary exponentiation for whole powers 1..128: for p = 5 (binary 101) result becomes x at the
  // first bit and x times x^4 = x^5 at the third, base squaring to x^2 and x^4 on the way.
  if (p > 0.0f && p <= 128.0f && float(int(p)) == p) {
    int n = int(p);
    float result = 1.0f, base = x;
    while (n) {
      if (n & 1) result *= base;
      base *= base;
      n >>= 1;
    }
    return result;
  }
  // Fractional, negative and above-128 powers fall back to std::pow.
  return std::pow(x, p);
}

// The byte at `shift` of a packed colour as 0..1; shift 16 is red, 8 green, 0 blue and 24 alpha as
// lightVertex uses it, e.g. byte 0x80 gives 128/255, about 0.502.
float channel(std::uint32_t c, int shift) { return float((c >> shift) & 255) / 255.0f; }

}  // namespace

void prepareLighting(const DeviceState& st, LightingSetup& out) {
  using R = RenderState;
  // count restarts at 0 so a reused setup keeps no lights from an earlier draw.
  out.count = 0;
  // std::map walks indices in ascending order, so the lowest enabled indices fill the slots; once
  // kMaxActiveLights are taken, the rest are ignored even if enabled.
  for (const auto& [index, slot] : st.lights) {
    if (!slot.enabled) continue;
    if (out.count == kMaxActiveLights) break;
    const Light& l = slot.light;
    LightingSetup::Lit& lit = out.lights[out.count];
    lit.type = l.type;
    rgb(l.diffuse, lit.diffuse);
    rgb(l.specular, lit.specular);
    rgb(l.ambient, lit.ambient);
    // Position goes through as a point (w = 1), direction as a vector (w = 0).
    throughView(st.view, l.position, 1.0f, lit.position);
    float dir[3];
    throughView(st.view, l.direction, 0.0f, dir);
    // A zero or non-finite direction falls back to +z in camera space, so axis and toLight are
    // always unit vectors.
    if (!normalize(dir)) dir[0] = dir[1] = 0.0f, dir[2] = 1.0f;
    for (int i = 0; i < 3; ++i) {
      lit.axis[i] = dir[i];
      // toLight is the opposite of the shining direction, the way from a surface to a directional
      // light.
      lit.toLight[i] = -dir[i];
    }
    lit.range = l.range;
    lit.attenuation[0] = l.attenuation0;
    lit.attenuation[1] = l.attenuation1;
    lit.attenuation[2] = l.attenuation2;
    // The cones as the angles allow them: the outer at most a half turn each side, the
    // inner no wider than the outer.
    const float phi = std::clamp(l.phi, 0.0f, std::numbers::pi_v<float>);
    // Cones are stored as cosines of half angles: phi = pi/2 gives cosOuter = cos(pi/4), about
    // 0.707. Clamping theta to phi keeps cosInner >= cosOuter, and when they are equal the ramp in
    // lightVertex is never entered, because rho <= cosOuter already skips the light.
    const float theta = std::clamp(l.theta, 0.0f, phi);
    lit.cosOuter = std::cos(phi / 2.0f);
    lit.cosInner = std::cos(theta / 2.0f);
    lit.falloff = l.falloff;
    ++out.count;
  }
  // The ambient render state is a packed colour; its alpha byte is not used.
  const std::uint32_t a = st.rs(R::Ambient);
  out.ambient[0] = channel(a, 16);
  out.ambient[1] = channel(a, 8);
  out.ambient[2] = channel(a, 0);
  toFloats(st.material.diffuse, out.material[kDiffusePart]);
  toFloats(st.material.ambient, out.material[kAmbientPart]);
  toFloats(st.material.specular, out.material[kSpecularPart]);
  toFloats(st.material.emissive, out.material[kEmissivePart]);
  out.power = st.material.power;
  // Sources are cast from the render states unchecked; resolveSources treats anything but Color1
  // and Color2 as the material.
  out.source[kDiffusePart] = MaterialColorSource(st.rs(R::DiffuseMaterialSource));
  out.source[kAmbientPart] = MaterialColorSource(st.rs(R::AmbientMaterialSource));
  out.source[kSpecularPart] = MaterialColorSource(st.rs(R::SpecularMaterialSource));
  out.source[kEmissivePart] = MaterialColorSource(st.rs(R::EmissiveMaterialSource));
  out.colorVertex = st.rs(R::ColorVertex) != 0;
  out.specular = st.rs(R::SpecularEnable) != 0;
  out.localViewer = st.rs(R::LocalViewer) != 0;
}

// A part reads vertex diffuse (1) only with ColorVertex on, a Color1 source and vertices that
// carry a diffuse colour, and vertex specular (2) likewise with Color2; anything else is the
// material (0). With the reset defaults, vertices without a diffuse colour fall back to the
// material's diffuse.
MaterialSources resolveSources(const LightingSetup& l, bool hasDiffuse, bool hasSpecular) {
  MaterialSources s{};
  for (int part = 0; part < 4; ++part) {
    const MaterialColorSource from = l.source[part];
    // A vertex colour stands in only when the vertices carry it.
    if (l.colorVertex && from == MaterialColorSource::Color1 && hasDiffuse) s.from[part] = 1;
    else if (l.colorVertex && from == MaterialColorSource::Color2 && hasSpecular) s.from[part] = 2;
    else s.from[part] = 0;
  }
  return s;
}

void lightVertex(const LightingSetup& l, const MaterialSources& sources, const float eye[3],
                 const float normal[3], std::uint32_t& diffuse, std::uint32_t& specular) {
  // The material's four colours for this vertex.
  float mat[4][4];
  // Vertex colours are unpacked here, before the words are overwritten at the end: from = 1 reads
  // the diffuse word, 2 the specular one, with alpha taken from the top byte.
  for (int part = 0; part < 4; ++part) {
    const int from = sources.from[part];
    if (from == 0) {
      for (int c = 0; c < 4; ++c) mat[part][c] = l.material[part][c];
    } else {
      const std::uint32_t v = from == 1 ? diffuse : specular;
      mat[part][0] = channel(v, 16);
      mat[part][1] = channel(v, 8);
      mat[part][2] = channel(v, 0);
      mat[part][3] = channel(v, 24);
    }
  }
  // Starts at the global ambient, and each light's ambient is added on top.
  float ambient[3] = {l.ambient[0], l.ambient[1], l.ambient[2]};
  float diff[3] = {0, 0, 0}, spec[3] = {0, 0, 0};
  // The direction to the viewer: toward the eye, or straight back along the view axis.
  float toEye[3] = {0.0f, 0.0f, -1.0f};
  // A distant viewer uses the fixed (0, 0, -1) at once; a local one works toEye out lazily, at
  // most once per vertex, when a light first needs a specular term.
  bool haveToEye = !l.localViewer;
  for (int i = 0; i < l.count; ++i) {
    const LightingSetup::Lit& lit = l.lights[i];
    float L[3];
    float factor = 1.0f;
    if (lit.type == LightType::Directional) {
      L[0] = lit.toLight[0];
      L[1] = lit.toLight[1];
      L[2] = lit.toLight[2];
    } else {
      // eye is the vertex's camera-space position, so L points from the vertex to the light.
      L[0] = lit.position[0] - eye[0];
      L[1] = lit.position[1] - eye[1];
      L[2] = lit.position[2] - eye[2];
      const float d = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
      if (d > lit.range) continue;  // beyond the range: no part of the light at all
      // A light exactly at the vertex leaves L zero, so N.L is 0 and the light adds only its
      // ambient.
      if (d > 0.0f) {
        L[0] /= d;
        L[1] /= d;
        L[2] /= d;
      }
      // Attenuation (1, 0.5, 0) at d = 2 gives a denominator of 2 and a factor of 0.5.
      const float denominator = lit.attenuation[0] + lit.attenuation[1] * d + lit.attenuation[2] * d * d;
      // Factors that sum to nothing leave the light unattenuated rather than infinite.
      if (denominator > 0.0f) factor = 1.0f / denominator;
      if (lit.type == LightType::Spot) {
        // rho is the cosine between the spot axis and -L, the way from the light to the vertex; at
        // or below cosOuter the light adds nothing, not even ambient, as also happens beyond the
        // range.
        const float rho = -(L[0] * lit.axis[0] + L[1] * lit.axis[1] + L[2] * lit.axis[2]);
        if (rho <= lit.cosOuter) continue;
        if (rho <= lit.cosInner) {
          // t runs from 0 at the outer cone to 1 at the inner; falloff 1 uses t as it is,
          // otherwise t^falloff through specularPower, which gives 1 for a falloff of 0.
          const float t = (rho - lit.cosOuter) / (lit.cosInner - lit.cosOuter);
          factor *= lit.falloff == 1.0f ? t : specularPower(t, lit.falloff);
        }
      }
    }
    // Ambient is added before the N.L test, so a light behind the surface still adds its ambient.
    for (int c = 0; c < 3; ++c) ambient[c] += factor * lit.ambient[c];
    const float nl = normal[0] * L[0] + normal[1] * L[1] + normal[2] * L[2];
    // The negated test also skips a NaN dot product.
    if (!(nl > 0.0f)) continue;
    for (int c = 0; c < 3; ++c) diff[c] += factor * nl * lit.diffuse[c];
    if (!l.specular) continue;
    if (!haveToEye) {
      toEye[0] = -eye[0];
      toEye[1] = -eye[1];
      toEye[2] = -eye[2];
      if (!normalize(toEye)) toEye[0] = toEye[1] = 0.0f, toEye[2] = -1.0f;
      haveToEye = true;
    }
    // Blinn half vector; when L and toEye cancel out, this light adds no specular.
    float H[3] = {L[0] + toEye[0], L[1] + toEye[1], L[2] + toEye[2]};
    if (!normalize(H)) continue;
    const float nh = normal[0] * H[0] + normal[1] * H[1] + normal[2] * H[2];
    const float s = factor * specularPower(std::max(nh, 0.0f), l.power);
    for (int c = 0; c < 3; ++c) spec[c] += s * lit.specular[c];
  }
  // Output alpha is the diffuse material's alpha, which is the vertex's own when the diffuse part
  // comes from a vertex colour.
  std::uint32_t outDiffuse = unitToByte(mat[kDiffusePart][3]) << 24;
  for (int c = 0; c < 3; ++c) {
    // Emissive plus ambient material times the summed ambient plus diffuse material times diffuse;
    // unitToByte clamps each sum, so overbright lighting saturates at 255.
    const float v = mat[kEmissivePart][c] + mat[kAmbientPart][c] * ambient[c] + mat[kDiffusePart][c] * diff[c];
    outDiffuse |= unitToByte(v) << (16 - 8 * c);
  }
  // The specular word keeps its incoming alpha; with SpecularEnable off its colour bytes become 0.
  std::uint32_t outSpecular = specular & 0xFF000000u;
  if (l.specular)
    for (int c = 0; c < 3; ++c) outSpecular |= unitToByte(mat[kSpecularPart][c] * spec[c]) << (16 - 8 * c);
  diffuse = outDiffuse;
  specular = outSpecular;
}

}  // namespace vexlor::platform::gpu::soft
