// Fixed-function lighting, per vertex in camera space: the enabled lights with the lowest
// indices (up to kMaxActiveLights), directional, point and spot, each with its ambient,
// diffuse and specular part; range, attenuation and the spot's cones; the global ambient;
// specular toward a local or a distant viewer; material colours from the material or the
// vertex's colours.
//
// Per light i, with N the vertex normal, L the unit vector toward the light, d the
// distance to it, H the unit half vector between L and the direction to the viewer:
//   atten = 1 / (a0 + a1 d + a2 d^2) for point and spot lights (nothing beyond the range),
//           1 for directional ones;
//   spot  = 1 inside the inner cone, 0 outside the outer one, and between them
//           ((rho - cos(phi/2)) / (cos(theta/2) - cos(phi/2)))^falloff, rho the cosine of
//           the angle between the spot's axis and -L;
//   ambient  += atten spot La_i
//   diffuse  += atten spot Ld_i max(N.L, 0)
//   specular += atten spot Ls_i max(N.H, 0)^power, only where N.L > 0.
// Colour = emissive + ambient material x (global ambient + ambient) + diffuse material x
// diffuse, alpha the diffuse material's; specular = specular material x specular. Each
// clamped to 0..1 and rounded to 8 bits.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/device_state.h"

namespace vexlor::platform::gpu::soft {

struct LightingSetup {
  struct Lit {
    LightType type = LightType::Directional;
    float diffuse[3], specular[3], ambient[3];
    float position[3];  // camera space (point, spot)
    float toLight[3];   // unit, camera space, toward the light (directional)
    float axis[3];      // unit, camera space, the way a spot shines
    float range = 0;
    float attenuation[3];
    float cosInner = 1, cosOuter = 1, falloff = 1;
  };
  int count = 0;
  Lit lights[kMaxActiveLights];
  float ambient[3] = {};  // the global ambient render state
  float material[4][4] = {};  // diffuse, ambient, specular, emissive as r, g, b, a
  float power = 0;
  // Where each material colour comes from: 0 the material, 1 the vertex's diffuse colour,
  // 2 its specular colour (resolved per draw against what the vertices carry).
  MaterialColorSource source[4] = {};
  bool colorVertex = true;
  bool specular = false;  // SpecularEnable: the specular part is worked out
  bool localViewer = true;
};

enum MaterialPart { kDiffusePart = 0, kAmbientPart = 1, kSpecularPart = 2, kEmissivePart = 3 };

// Reads lights, enables, material and lighting states; lights go into camera space
// through the view matrix.
void prepareLighting(const DeviceState& state, LightingSetup& out);

// The material sources of a draw, as they apply to vertices that carry (or lack) a diffuse
// and a specular colour.
struct MaterialSources {
  int from[4];  // per part: 0 material, 1 vertex diffuse, 2 vertex specular
};
MaterialSources resolveSources(const LightingSetup& l, bool hasDiffuse, bool hasSpecular);

// Lights one vertex: `eye` and `normal` in camera space; diffuse and specular hold the
// vertex's own colours on entry and the lit ones on return (the specular alpha stays).
void lightVertex(const LightingSetup& l, const MaterialSources& sources, const float eye[3],
                 const float normal[3], std::uint32_t& diffuse, std::uint32_t& specular);

// The float colour channel as an 8-bit one: clamped to 0..1, scaled and rounded.
inline std::uint32_t unitToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return std::uint32_t(v * 255.0f + 0.5f);
}

}  // namespace vexlor::platform::gpu::soft
