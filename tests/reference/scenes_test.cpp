// Whole 3D scenes drawn by our device and by GL, picture against picture: every channel
// within 2 of GL's on at least 99 % of the pixels and none off by more than 8. The scenes
// stay where the two pipelines are meant to agree (lights within range, spot cones wide
// open, fog where per-vertex and per-pixel fog are the same); where they differ by design
// the device is held to worked values instead (tests/platform/gpu).
#include <cmath>
#include <iostream>
#include <numbers>

#include "reference/reference_test_support.h"
#include "workloads3d.h"

namespace vexlor::reference::testing {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class SceneTest : public GlReferenceTest {
 protected:
  // Both pictures of the scene, compared; the agreement is reported with the result.
  void expectAgreement(const Scene& scene, const char* what, const Tolerance& tolerance = {}) {
    Picture gl, ours;
    std::string error;
    ASSERT_TRUE(gl_->render(scene, gl, error)) << what << ": " << error;
    DeviceRenderer device;
    ASSERT_TRUE(device.render(scene, ours, error)) << what << ": " << error;
    const Comparison c = compare(ours, gl, tolerance);
    std::cout << "  " << what << ": " << c.describe() << "\n";
    RecordProperty(what, c.describe());
    EXPECT_TRUE(picturesAgree(ours, gl, tolerance)) << what;
    // A picture of nothing agrees with nothing: the scene must show something.
    std::size_t drawn = 0;
    for (std::uint32_t p : gl.pixels) drawn += (p & 0xFFFFFF) != (scene.clearColor & 0xFFFFFF);
    EXPECT_GT(drawn, gl.pixels.size() / 20) << what << " leaves the picture nearly empty";
  }
};

// A sphere of radius 1 at the origin, clockwise seen from outside, with normals, one
// texture coordinate set and vertex colours that vary over it.
Mesh sphere(int rings, int segments, std::uint32_t tint, VertexFormat format) {
  Mesh m;
  m.format = format;
  for (int i = 0; i <= rings; ++i) {
    const float lat = kPi * float(i) / float(rings);
    for (int j = 0; j <= segments; ++j) {
      const float lon = 2 * kPi * float(j) / float(segments);
      Vertex v;
      v.normal = {std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
      v.position = v.normal;
      v.tex[0][0] = float(j) / float(segments) * 4;
      v.tex[0][1] = float(i) / float(rings) * 2;
      auto channel = [&](int shift, float wave) {
        return std::uint32_t(float(tint >> shift & 0xFF) * (0.6f + 0.4f * wave));
      };
      v.diffuse = 0xFF000000 | channel(16, std::cos(lat)) << 16 | channel(8, std::sin(lon)) << 8 |
                  channel(0, std::cos(lon + lat));
      m.vertices.push_back(v);
    }
  }
  const auto index = [&](int i, int j) { return std::uint32_t(i * (segments + 1) + j); };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const std::uint32_t a = index(i, j), b = index(i, j + 1), c = index(i + 1, j), d = index(i + 1, j + 1);
      if (i != 0) m.indices.insert(m.indices.end(), {a, b, c});
      if (i != rings - 1) m.indices.insert(m.indices.end(), {b, d, c});
    }
  return m;
}

Texture checker(int size, int square, std::uint32_t light, std::uint32_t dark) {
  Texture t{size, size, {std::vector<std::uint32_t>(std::size_t(size * size))}};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t.levels[0][std::size_t(y * size + x)] = (x / square + y / square) % 2 ? light : dark;
  return t;
}

// A scene of spheres placed by `place` (one draw each), seen from above and behind.
Scene sphereField(int width, int height, int count, const Draw& base,
                  Matrix (*place)(int i), VertexFormat format = {.normal = true, .diffuse = true, .texCoordSets = 1}) {
  Scene s;
  s.width = width;
  s.height = height;
  s.clearColor = 0xFF203040;
  const std::uint32_t tints[] = {0xFFFF8040, 0xFF40C0FF, 0xFF80FF60};
  for (std::uint32_t t : tints) s.meshes.push_back(sphere(16, 24, t, format));
  for (int i = 0; i < count; ++i) {
    Draw d = base;
    d.mesh = i % 3;
    d.world = place(i);
    s.draws.push_back(d);
  }
  return s;
}

Draw cameraDraw(float aspect, float zNear = 1, float zFar = 100) {
  Draw d;
  d.view = lookAt({0, 3, -6}, {0, 0, 4}, {0, 1, 0});
  d.projection = perspective(kPi / 3, aspect, zNear, zFar);
  d.cull = Cull::Ccw;
  return d;
}

Matrix grid(int i) {
  // Rows of four, each sphere turned differently, neighbours overlapping in depth.
  return multiply(multiply(scaling(1.2f, 1.2f, 1.2f), rotationY(float(i) * 0.7f)),
                  translation(1.6f * float(i % 4) - 2.4f, 0.3f * float(i % 2), 1.8f * float(i / 4)));
}

TEST_F(SceneTest, VertexColouredSpheresWithDepthAndCulling) {
  Draw d = cameraDraw(4.0f / 3);
  expectAgreement(sphereField(160, 120, 12, d, grid, {.diffuse = true}), "twelve overlapping spheres");
  // The benchmark's frame: 110 spheres, 58,080 triangles at 640 x 480.
  expectAgreement(bench3d::spheres(), "the benchmark's sphere field");
}

TEST_F(SceneTest, DirectionalAndPointLightsWithSpecular) {
  Draw d = cameraDraw(4.0f / 3);
  Lighting& l = d.lighting;
  l.enable = true;
  l.ambient = 0xFF202020;
  l.specularEnable = true;
  l.material = {{0.8f, 0.7f, 0.6f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.05f, 0, 0.1f, 0}, 20};
  l.diffuseSource = MaterialSource::Material;
  l.specularSource = MaterialSource::Material;
  Light& sun = l.lights[0];
  sun.enabled = true;
  sun.type = LightType::Directional;
  sun.direction = {0.5f, -1, 0.7f};
  sun.diffuse = {0.6f, 0.6f, 0.55f, 1};
  sun.specular = {0.7f, 0.7f, 0.7f, 1};
  sun.ambient = {0.1f, 0.1f, 0.1f, 1};
  Light& lamp = l.lights[5];
  lamp.enabled = true;
  lamp.type = LightType::Point;
  lamp.position = {-2, 2, 1};
  lamp.diffuse = {0.9f, 0.5f, 0.2f, 1};
  lamp.specular = {1, 0.8f, 0.5f, 1};
  lamp.range = 1000;
  lamp.attenuation0 = 0.3f;
  lamp.attenuation1 = 0.1f;
  lamp.attenuation2 = 0.02f;
  expectAgreement(sphereField(160, 120, 12, d, grid, {.normal = true}), "material-coloured spheres");
  // Vertex colours as the diffuse material, and a spot whose inner cone takes in the scene.
  l.diffuseSource = MaterialSource::Color1;
  Light& spot = l.lights[2];
  spot.enabled = true;
  spot.type = LightType::Spot;
  spot.position = {0, 5, -2};
  spot.direction = {0, -1, 0.8f};
  spot.diffuse = {0.3f, 0.3f, 0.6f, 1};
  spot.range = 1000;
  spot.theta = 170 * kPi / 180;
  spot.phi = 175 * kPi / 180;
  expectAgreement(sphereField(160, 120, 12, d, grid, {.normal = true, .diffuse = true}),
                  "vertex-coloured spheres, three lights");
}

TEST_F(SceneTest, LinearAndExpFog) {
  // Linear vertex fog whose range takes in every vertex (per-vertex and per-pixel fog are
  // then the same), exp table fog, and exp2 table fog with the distance to the eye.
  Draw d = cameraDraw(4.0f / 3);
  d.fog = {.enable = true, .vertexMode = FogMode::Linear, .tableMode = FogMode::None, .start = 2, .end = 16,
           .density = 1, .color = 0xFFC0C8D0, .range = false};
  expectAgreement(sphereField(160, 120, 12, d, grid, {.diffuse = true}), "linear vertex fog");
  d.fog.vertexMode = FogMode::None;
  d.fog.tableMode = FogMode::Exp;
  d.fog.density = 0.12f;
  expectAgreement(sphereField(160, 120, 12, d, grid, {.diffuse = true}), "exp table fog");
  d.fog.tableMode = FogMode::Exp2;
  expectAgreement(sphereField(160, 120, 12, d, grid, {.diffuse = true}), "exp2 table fog");
}

TEST_F(SceneTest, TexturedFloorCrossingTheNearPlane) {
  // A floor from well behind the camera to far ahead, textured, with vertex colours, seen
  // from a camera close above it: the near plane cuts its two triangles.
  Scene s;
  s.width = 160;
  s.height = 120;
  s.clearColor = 0xFF000000;
  s.textures.push_back(checker(32, 4, 0xFFF0E0C0, 0xFF405060));
  Mesh floor;
  floor.format = {.diffuse = true, .texCoordSets = 1};
  auto corner = [](float x, float z, std::uint32_t c) {
    Vertex v;
    v.position = {x, 0, z};
    v.diffuse = c;
    v.tex[0][0] = x / 4;
    v.tex[0][1] = z / 4;
    return v;
  };
  floor.vertices = {corner(-30, -20, 0xFFFFFFFF), corner(-30, 60, 0xFFFF8080), corner(30, 60, 0xFF80FF80),
                    corner(30, -20, 0xFF8080FF)};
  floor.indices = {0, 1, 2, 0, 2, 3};
  s.meshes.push_back(floor);
  Draw d;
  d.view = lookAt({0.3f, 1.5f, 0}, {0, 0.2f, 8}, {0, 1, 0});
  d.projection = perspective(kPi / 2.5f, 4.0f / 3, 0.5f, 200);
  d.cull = Cull::None;
  d.stages[0] = {.texture = 0, .colorOp = TextureOp::Modulate, .colorArg1 = arg::kTexture,
                 .colorArg2 = arg::kDiffuse, .alphaOp = TextureOp::SelectArg1, .alphaArg1 = arg::kDiffuse,
                 .alphaArg2 = arg::kCurrent, .texCoordIndex = 0,
                 .sampler = {.minFilter = Filter::Linear, .magFilter = Filter::Linear, .mipFilter = Filter::None,
                             .addressU = Address::Wrap, .addressV = Address::Wrap, .borderColor = 0}};
  s.draws.push_back(d);
  expectAgreement(s, "bilinear floor");
  // Point sampling: where a pixel samples within a rounding error of a texel's edge, either
  // neighbour is right, so neighbours differ by little (7 a step) while a texel mapped a
  // half texel off would still show on most pixels.
  Texture ramp{32, 32, {std::vector<std::uint32_t>(32 * 32)}};
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x)
      ramp.levels[0][y * 32 + x] = 0xFF000000 | (7 * x + 20) << 16 | (7 * y + 20) << 8 | (7 * ((x + y) / 2));
  s.textures[0] = ramp;
  s.draws[0].stages[0].sampler.minFilter = s.draws[0].stages[0].sampler.magFilter = Filter::Point;
  expectAgreement(s, "point-sampled floor");
}

TEST_F(SceneTest, ObjectsBeyondTheFarPlane) {
  // Far at 6 from the camera: the nearest row of spheres is whole, the next is cut where
  // the far plane runs through it, the last is wholly beyond it.
  Draw d = cameraDraw(4.0f / 3, 1, 8.5f);
  expectAgreement(sphereField(160, 120, 12, d, grid, {.diffuse = true}), "spheres cut by the far plane");
}

TEST_F(SceneTest, UserClipPlaneCutsThroughTheScene) {
  Draw d = cameraDraw(4.0f / 3);
  d.clipPlanes[3] = {0.6f, 1, -0.3f, -0.4f};  // a slanted world-space plane
  d.clipPlaneMask = 1u << 3;
  d.cull = Cull::None;  // the insides show where the plane cuts
  expectAgreement(sphereField(160, 120, 12, d, grid, {.diffuse = true}), "one slanted plane");
  d.clipPlanes[0] = {-1, 0, 0, 1.5f};
  d.clipPlaneMask |= 1u;
  expectAgreement(sphereField(160, 120, 12, d, grid, {.diffuse = true}), "two planes");
}

TEST_F(SceneTest, PointSprites) {
  // Textured sprites of per-vertex sizes across the picture, then scaled sprites on the
  // view axis, nearest (largest) first so that each shows as a ring around the next.
  Scene s;
  s.width = 128;
  s.height = 96;
  s.clearColor = 0xFF101010;
  Texture dot{4, 4, {{0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF, 0xFFFFFFFF,
                      0xFF808080, 0xFF804000, 0xFF008040, 0xFF400080, 0xFFC0C0C0, 0xFF202020, 0xFFA0FFA0,
                      0xFFFFA0A0, 0xFFA0A0FF}}};
  s.textures.push_back(dot);
  Mesh sprites;
  sprites.format = {.diffuse = true, .pointSize = true};
  for (int i = 0; i < 24; ++i) {
    Vertex v;
    // Off the pixel grid: sides through pixel centres, or texel edges on them, are ties
    // either rule may break.
    v.position = {8.37f + float(i % 6) * 21.0f, 10.29f + float(i / 6) * 22.0f, 0.5f};
    v.pointSize = 4.3f + float(i) * 0.77f;
    v.diffuse = 0xFF000000 | std::uint32_t(0x404040 + i * 0x060A08);
    sprites.vertices.push_back(v);
  }
  s.meshes.push_back(sprites);
  Draw d = screenDraw(s, 0, Primitive::PointList);
  d.depth.test = false;
  d.points = {.size = 1, .min = 1, .max = 64, .sprite = true, .scale = false};
  d.stages[0] = {.texture = 0, .colorOp = TextureOp::Modulate, .colorArg1 = arg::kTexture,
                 .colorArg2 = arg::kDiffuse, .alphaOp = TextureOp::SelectArg1, .alphaArg1 = arg::kTexture,
                 .alphaArg2 = arg::kCurrent, .texCoordIndex = 0, .sampler = {}};
  s.draws.push_back(d);
  expectAgreement(s, "sprites of per-vertex sizes");

  Scene axis;
  axis.width = 128;
  axis.height = 96;
  axis.clearColor = 0xFF101010;
  axis.textures.push_back(dot);
  Mesh line;
  line.format = {.diffuse = true};
  for (int i = 0; i < 6; ++i) {
    // A hair off the axis, to keep the squares' sides off pixel centres; the distance to
    // the eye and the depth differ there by a part in ten thousand.
    const float z = 2.0f + float(i) * 1.5f;
    Vertex v;
    v.position = {0.0123f * z, 0.0071f * z, z};
    v.diffuse = 0xFF000000 | std::uint32_t(0xFFFFFF - i * 0x202020);
    line.vertices.push_back(v);
  }
  axis.meshes.push_back(line);
  Draw scaled;
  scaled.primitive = Primitive::PointList;
  scaled.projection = perspective(kPi / 2, 4.0f / 3, 1, 100);
  scaled.depth.test = false;
  scaled.points = {.size = 1.03f, .min = 1, .max = 64, .sprite = true, .scale = true, .a = 0, .b = 0, .c = 1};
  scaled.stages[0] = d.stages[0];
  axis.draws.push_back(scaled);
  expectAgreement(axis, "scaled sprites on the view axis");
}

TEST_F(SceneTest, TheBenchmarksLitFoggedTexturedFrame) {
  // Without mip maps every texel is certain. Where highlights make texture x light +
  // specular brighter than white, the device clamps before fogging and GL after, so the
  // frame is compared once without fog and once without specular.
  Scene frame = bench3d::litSpheres();
  for (Draw& d : frame.draws) {
    d.stages[0].sampler.mipFilter = Filter::None;
    d.fog.enable = false;
  }
  expectAgreement(frame, "the benchmark's lit, textured field, one level, no fog");
  for (Draw& d : frame.draws) {
    d.fog.enable = true;
    d.lighting.specularEnable = false;
  }
  expectAgreement(frame, "the benchmark's lit, fogged, textured field, one level, no specular");
  // The frame itself: each pipeline also chooses mip levels by its own measure of a pixel's
  // footprint (GL per 2 x 2 block, ours per pixel), so a few pixels in twenty differ.
  expectAgreement(bench3d::litSpheres(), "the benchmark's lit, fogged, textured field",
                  {.within = 2, .share = 0.95, .largest = 255, .alpha = false});
}

}  // namespace
}  // namespace vexlor::reference::testing
