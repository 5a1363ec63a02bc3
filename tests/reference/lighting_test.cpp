// Fixed-function lighting through the reference renderer against colours worked by hand:
// directional, point and spot lights in world space, ambient, diffuse, specular with the
// local viewer added after the texture stages, and vertex colours standing in for
// material colours.
#include <cmath>
#include <numbers>

#include "reference/reference_test_support.h"

namespace vexlor::reference::testing {
namespace {

using LightingTest = RendererTest;
VEXLOR_ON_BOTH_RENDERERS(LightingTest);
using GlLightingTest = GlReferenceTest;  // what only GL refuses

constexpr float kPi = float(std::numbers::pi);

Vec3 transform(Vec3 v, const Matrix& m, float w) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2]};
}

// The lit triangle, in camera space: equilateral in the plane z = 10, centred on the view
// axis, its corners 10 * sqrt(3) from the axis, so each corner is 20 from the eye and sees
// it at 60 degrees from the normal (0, 0, -1), which faces the camera. Every corner gets
// the same light, so the colour is the same all over; it is read at the centre pixel.
//
// Object and camera space are the same, but world space is neither: the world matrix
// turns the object a quarter about y and moves it, the view undoes both. Lights are given
// in world space (worldPoint, worldDirection), so a renderer that took them in object or
// camera space gets other colours.
const Matrix kWorld = multiply(rotationY(kPi / 2), translation(3, 1, -2));
const Matrix kView = multiply(translation(-3, -1, 2), rotationY(-kPi / 2));

Vec3 worldPoint(Vec3 camera) { return transform(camera, kWorld, 1); }
Vec3 worldDirection(Vec3 camera) { return transform(camera, kWorld, 0); }

Scene litTriangle(const Lighting& lighting, VertexFormat format = {.normal = true},
                  std::uint32_t diffuse = 0xFFFFFFFF, std::uint32_t specular = 0) {
  const float r = 10.0f * std::sqrt(3.0f);
  std::vector<Vertex> v;
  for (int i = 0; i < 3; ++i) {
    const float a = -2.0f * kPi * float(i) / 3.0f;  // clockwise on screen
    Vertex x = at(r * std::cos(a), r * std::sin(a), 10);
    x.normal = {0, 0, -1};
    x.diffuse = diffuse;
    x.specular = specular;
    v.push_back(x);
  }
  Scene s = sceneWith(64, 64, 0xFF000000, format, v);
  Draw d;
  d.world = kWorld;
  d.view = kView;
  d.projection = perspective(kPi / 2, 1, 1, 100);
  d.lighting = lighting;
  d.lighting.enable = true;
  s.draws.push_back(d);
  return s;
}

struct Rgb {
  int r, g, b;
};

void expectColour(std::uint32_t got, Rgb want, const char* what) {
  EXPECT_NEAR(red(got), want.r, 1) << what;
  EXPECT_NEAR(green(got), want.g, 1) << what;
  EXPECT_NEAR(blue(got), want.b, 1) << what;
}

Light directional(Vec3 cameraDirection, ColorF diffuse, ColorF specular, ColorF ambient) {
  Light l;
  l.enabled = true;
  l.type = LightType::Directional;
  l.direction = worldDirection(cameraDirection);
  l.diffuse = diffuse;
  l.specular = specular;
  l.ambient = ambient;
  return l;
}

TEST_P(LightingTest, DirectionalLightGivesTheWorkedColour) {
  struct Case {
    const char* name;
    Lighting lighting;
    Rgb want;
  };
  // Light along the view axis: N.L = 1. Local viewer: the half vector of L = (0, 0, -1)
  // and the direction to the eye (60 degrees off the normal) makes N.H = sqrt(0.75), so
  // with power 2 the specular factor is 0.75.
  Lighting straight;
  straight.lights[0] = directional({0, 0, 1}, {0.6f, 0.42f, 0.2f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0.1f, 0.1f, 0.1f, 1});
  straight.material = {{1, 1, 1, 1}, {1, 0.5f, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 0}, 2};
  straight.ambient = 0xFF333333;  // 0.2
  straight.specularEnable = true;
  Lighting straightNoSpecular = straight;
  straightNoSpecular.specularEnable = false;

  // Light 60 degrees off the normal: N.L = 0.5. Power 0 makes the specular factor 1.
  Lighting tilted;
  tilted.lights[3] = directional({0, -std::sqrt(0.75f), 0.5f}, {0.8f, 0.6f, 0.4f, 1}, {0.25f, 0.25f, 0.25f, 1}, {});
  tilted.material = {{0.5f, 1, 1, 1}, {}, {1, 1, 1, 1}, {0.1f, 0.04f, 0, 0}, 0};
  tilted.specularEnable = true;

  // Light from behind the surface: N.L < 0 leaves only the ambient part.
  Lighting behind;
  behind.lights[0] = directional({0, 0, -1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1});
  behind.material = {{1, 1, 1, 1}, {0.4f, 0.3f, 0.5f, 1}, {1, 1, 1, 1}, {}, 4};
  behind.ambient = 0xFF333333;
  behind.specularEnable = true;

  const Case cases[] = {
      // ambient (1, 0.5, 0) x (0.2 + 0.1) + diffuse (0.6, 0.42, 0.2) = (0.9, 0.57, 0.2);
      // specular 0.5 x 0.4 x 0.75 = 0.15 added: (1.05 -> 1, 0.72, 0.35).
      {"straight on, specular", straight, {255, 184, 89}},
      {"straight on, specular off", straightNoSpecular, {230, 145, 51}},
      // emissive (0.1, 0.04, 0) + (0.5, 1, 1) x (0.8, 0.6, 0.4) x 0.5 = (0.3, 0.34, 0.2);
      // specular 1 x 0.25 x 1: (0.55, 0.59, 0.45).
      {"60 degrees off, power 0", tilted, {140, 150, 115}},
      // (0.4, 0.3, 0.5) x (0.2 + 0.3) = (0.2, 0.15, 0.25).
      {"from behind", behind, {51, 38, 64}},
  };
  for (const Case& c : cases) {
    const Picture p = render(litTriangle(c.lighting));
    ASSERT_EQ(p.pixels.size(), 64u * 64u) << c.name;
    expectColour(p.at(32, 32), c.want, c.name);
  }
}

TEST_P(LightingTest, PointAndSpotLightsAttenuateAndCut) {
  // A light at the eye: each corner is 20 away, N.L = 0.5. Attenuation 0.5 + 0.05 x 20 +
  // 0.00125 x 400 = 2. Diffuse (1, 0.8, 0.6) x 0.5 / 2 = (0.25, 0.2, 0.15).
  Light point;
  point.enabled = true;
  point.type = LightType::Point;
  point.position = worldPoint({0, 0, 0});
  point.diffuse = {1, 0.8f, 0.6f, 1};
  point.attenuation0 = 0.5f;
  point.attenuation1 = 0.05f;
  point.attenuation2 = 0.00125f;
  // The same light as a spot along the view axis: the corners are 60 degrees off it.
  Light wideSpot = point;
  wideSpot.type = LightType::Spot;
  wideSpot.direction = worldDirection({0, 0, 1});
  wideSpot.theta = 140 * kPi / 180;  // inner cone 70 degrees each side: fully lit
  wideSpot.phi = 160 * kPi / 180;
  Light narrowSpot = wideSpot;
  narrowSpot.theta = 60 * kPi / 180;  // outer cone 45 degrees each side: dark
  narrowSpot.phi = 90 * kPi / 180;
  // A light moved back to camera (0, 0, -10): each corner is sqrt(300 + 400) away, so a2 =
  // 1/700 alone attenuates by 1, and N.L = 20 / sqrt(700) = 0.7559.
  Light moved = point;
  moved.position = worldPoint({0, 0, -10});
  moved.attenuation0 = 0;
  moved.attenuation1 = 0;
  moved.attenuation2 = 1.0f / 700.0f;

  struct Case {
    const char* name;
    Light light;
    Rgb want;
  } cases[] = {
      {"point", point, {64, 51, 38}},
      {"spot, inside the inner cone", wideSpot, {64, 51, 38}},
      {"spot, outside the outer cone", narrowSpot, {0, 0, 0}},
      // (1, 0.8, 0.6) x 0.7559 = (0.756, 0.605, 0.454)
      {"point further back", moved, {193, 154, 116}},
  };
  for (const Case& c : cases) {
    Lighting l;
    l.lights[5] = c.light;
    const Picture p = render(litTriangle(l));
    ASSERT_EQ(p.pixels.size(), 64u * 64u) << c.name;
    expectColour(p.at(32, 32), c.want, c.name);
  }
}

TEST_P(LightingTest, SpecularIsAddedAfterTheTextureStages) {
  // The straight-on light of the directional test, its lit diffuse modulated by a black
  // texture: what remains is the specular 0.15 alone.
  Lighting l;
  l.lights[0] = directional({0, 0, 1}, {0.6f, 0.42f, 0.2f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0.1f, 0.1f, 0.1f, 1});
  l.material = {{1, 1, 1, 1}, {1, 0.5f, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {}, 2};
  l.specularEnable = true;
  Scene s = litTriangle(l, {.normal = true, .texCoordSets = 1});
  s.textures.push_back({1, 1, {{0xFF000000}}});
  TextureStage& st = s.draws[0].stages[0];
  st.texture = 0;
  st.colorOp = TextureOp::Modulate;
  st.colorArg1 = arg::kTexture;
  st.colorArg2 = arg::kDiffuse;
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 64u * 64u);
  expectColour(p.at(32, 32), {38, 38, 38}, "black texture, specular 0.15");
}

TEST_P(LightingTest, VertexColoursStandInForMaterialColours) {
  // Straight-on white light (N.L = 1), no specular light, global ambient 0.2.
  Lighting base;
  base.lights[0] = directional({0, 0, 1}, {1, 1, 1, 1}, {}, {});
  base.material = {{0.2f, 0.2f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 1}, {}, {}, 0};
  base.ambient = 0xFF333333;
  const std::uint32_t diffuse = 0xFF806040, specular = 0xFF102030;
  const VertexFormat both{.normal = true, .diffuse = true, .specular = true};

  struct Case {
    const char* name;
    MaterialSource diffuseSource, ambientSource, emissiveSource;
    bool colorVertex;
    Rgb want;
  } cases[] = {
      // diffuse = vertex (128, 96, 64) / 255; ambient 0.5 x 0.2 = 0.1 (25.5).
      {"diffuse from colour 1", MaterialSource::Color1, MaterialSource::Material, MaterialSource::Material, true,
       {154, 122, 90}},
      // colorVertex off: the material's 0.2 diffuse + 0.1 ambient = 0.3.
      {"colour vertex off", MaterialSource::Color1, MaterialSource::Material, MaterialSource::Material, false,
       {77, 77, 77}},
      // ambient and diffuse from colour 1: vertex x (1 + 0.2).
      {"ambient and diffuse from colour 1", MaterialSource::Color1, MaterialSource::Color1, MaterialSource::Material,
       true, {154, 115, 77}},
      // emissive from colour 2: (16, 32, 48) + 0.2 diffuse + 0.1 ambient (76.5).
      {"emissive from colour 2", MaterialSource::Material, MaterialSource::Material, MaterialSource::Color2, true,
       {93, 109, 125}},
  };
  for (const Case& c : cases) {
    Lighting l = base;
    l.diffuseSource = c.diffuseSource;
    l.ambientSource = c.ambientSource;
    l.emissiveSource = c.emissiveSource;
    l.specularSource = MaterialSource::Material;
    l.colorVertex = c.colorVertex;
    const Picture p = render(litTriangle(l, both, diffuse, specular));
    ASSERT_EQ(p.pixels.size(), 64u * 64u) << c.name;
    expectColour(p.at(32, 32), c.want, c.name);
  }
}

TEST_F(GlLightingTest, SourcesGlCannotTrackAreRefused) {
  // Diffuse from one vertex colour and emissive from the other: GL tracks one.
  Lighting l;
  l.lights[0] = directional({0, 0, 1}, {1, 1, 1, 1}, {}, {});
  l.diffuseSource = MaterialSource::Color1;
  l.emissiveSource = MaterialSource::Color2;
  Picture p;
  std::string error;
  EXPECT_FALSE(gl_->render(litTriangle(l, {.normal = true, .diffuse = true, .specular = true}), p, error));
  EXPECT_NE(error.find("colour"), std::string::npos) << error;
  // Without a specular colour in the vertices, emissive falls back to the material.
  EXPECT_TRUE(gl_->render(litTriangle(l, {.normal = true, .diffuse = true}), p, error)) << error;
}

}  // namespace
}  // namespace vexlor::reference::testing
