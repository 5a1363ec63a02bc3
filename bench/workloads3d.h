// The 3D workloads the engine's benchmarks and the GL peer (gl_peer.cpp) both draw, as
// scenes of the reference description (tests/support/scene3d_reference.h), so the two
// draw the very same frame: an engine benchmark turns the Scene into device calls, the
// peer hands it to the GL reference renderer. At 640 x 480:
// - spheres(): a field of 110 vertex-coloured spheres of 528 triangles each (58,080
//   triangles), depth-tested, back faces culled; one draw per sphere, as objects are drawn.
// - litSpheres(): the same field lit by a directional and a point light (diffuse from the
//   vertex colour, specular from the material), linear vertex fog, and a mipmapped 64 x 64
//   checker texture modulating the lit colour.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "support/scene3d_reference.h"

namespace bench3d {

using namespace vexlor::reference;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSlices = 24, kStacks = 12;  // 2 x 24 x 11 = 528 triangles a sphere
constexpr int kColumns = 11, kRows = 10;    // 110 spheres
constexpr int kTints = 4;                   // meshes differing only in their colours

// A unit sphere, clockwise on screen seen from outside, its colour varying with latitude
// and longitude around `tint`. Normals and texture coordinates are always filled in; the
// format says which the draw uses.
inline Mesh sphere(std::uint32_t tint, bool lit) {
  Mesh m;
  m.format = lit ? VertexFormat{.normal = true, .diffuse = true, .texCoordSets = 1} : VertexFormat{.diffuse = true};
  const float pi = std::numbers::pi_v<float>;
  for (int i = 0; i <= kStacks; ++i) {
    const float lat = pi * float(i) / kStacks;  // 0 at the top
    for (int j = 0; j <= kSlices; ++j) {
      const float lon = 2 * pi * float(j) / kSlices;
      Vertex v;
      v.normal = {std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
      v.position = v.normal;
      v.tex[0][0] = float(j) / kSlices * 4;
      v.tex[0][1] = float(i) / kStacks * 2;
      auto channel = [&](int shift, float wave) {
        const float base = float(tint >> shift & 0xFF);
        return std::uint32_t(std::fmin(255.0f, base * (0.55f + 0.45f * wave)));
      };
      v.diffuse = 0xFF000000 | channel(16, std::cos(lat)) << 16 | channel(8, std::sin(lon)) << 8 |
                  channel(0, std::cos(lon + lat));
      m.vertices.push_back(v);
    }
  }
  const auto index = [](int i, int j) { return std::uint32_t(i * (kSlices + 1) + j); };
  for (int i = 0; i < kStacks; ++i)
    for (int j = 0; j < kSlices; ++j) {
      const std::uint32_t a = index(i, j), b = index(i, j + 1), c = index(i + 1, j), d = index(i + 1, j + 1);
      if (i != 0) m.indices.insert(m.indices.end(), {a, b, c});  // the top band is one triangle a slice
      if (i != kStacks - 1) m.indices.insert(m.indices.end(), {b, d, c});
    }
  return m;
}

// A checker of 8 x 8 squares, light and dark, with its whole mip chain.
inline Texture checker() {
  Texture t{64, 64, {std::vector<std::uint32_t>(64 * 64)}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) t.levels[0][std::size_t(y * 64 + x)] = (x / 8 + y / 8) % 2 ? 0xFFF0F0F0 : 0xFF606060;
  buildMipChain(t);
  return t;
}

inline Scene field(bool lit) {
  Scene s;
  s.width = kWidth;
  s.height = kHeight;
  s.clearColor = 0xFF203040;
  const std::uint32_t tints[kTints] = {0xFFFF8040, 0xFF40C0FF, 0xFF80FF60, 0xFFFFE0A0};
  for (std::uint32_t t : tints) s.meshes.push_back(sphere(t, lit));
  if (lit) s.textures.push_back(checker());

  const float pi = std::numbers::pi_v<float>;
  Draw d;
  d.view = lookAt({0, 6, -7}, {0, 0, 8}, {0, 1, 0});
  d.projection = perspective(pi / 3, float(kWidth) / float(kHeight), 1, 100);
  d.cull = Cull::Ccw;
  if (lit) {
    Lighting& l = d.lighting;
    l.enable = true;
    l.ambient = 0xFF282828;
    l.specularEnable = true;
    l.localViewer = true;
    l.diffuseSource = MaterialSource::Color1;
    l.specularSource = MaterialSource::Material;
    l.material = {{1, 1, 1, 1}, {0.6f, 0.6f, 0.6f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, 16};
    Light& sun = l.lights[0];
    sun.enabled = true;
    sun.type = LightType::Directional;
    sun.direction = {0.4f, -1, 0.6f};
    sun.diffuse = {0.7f, 0.7f, 0.65f, 1};
    sun.specular = {0.6f, 0.6f, 0.6f, 1};
    Light& lamp = l.lights[1];
    lamp.enabled = true;
    lamp.type = LightType::Point;
    lamp.position = {-4, 3, 6};
    lamp.diffuse = {0.9f, 0.6f, 0.3f, 1};
    lamp.specular = {0.8f, 0.6f, 0.4f, 1};
    lamp.range = 100;  // beyond the whole field: GL has no range cut-off
    lamp.attenuation0 = 0.2f;
    lamp.attenuation1 = 0.08f;
    // Every vertex lies between start and end, where per-vertex and per-pixel linear fog
    // agree.
    d.fog = {.enable = true, .vertexMode = FogMode::Linear, .tableMode = FogMode::None, .start = 5, .end = 45,
             .density = 1, .color = 0xFF203040, .range = false};
    TextureStage& st = d.stages[0];
    st.texture = 0;
    st.colorOp = TextureOp::Modulate;
    st.colorArg1 = arg::kTexture;
    st.colorArg2 = arg::kDiffuse;
    st.alphaOp = TextureOp::SelectArg1;
    st.alphaArg1 = arg::kDiffuse;
    st.sampler = {.minFilter = Filter::Linear, .magFilter = Filter::Linear, .mipFilter = Filter::Point,
                  .addressU = Address::Wrap, .addressV = Address::Wrap, .borderColor = 0};
  }
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      d.mesh = (row * kColumns + column) % kTints;
      d.world = multiply(rotationY(float(row * 7 + column) * 0.37f),
                         translation(2.2f * float(column - kColumns / 2), 0, 2.2f * float(row)));
      s.draws.push_back(d);
    }
  return s;
}

inline Scene spheres() { return field(false); }
inline Scene litSpheres() { return field(true); }

// Triangles a frame of the scene draws (before culling).
inline std::size_t triangles(const Scene& s) {
  std::size_t n = 0;
  for (const Draw& d : s.draws) n += s.meshes[std::size_t(d.mesh)].indices.size() / 3;
  return n;
}

}  // namespace bench3d
