// Pictures lit and fogged by the light module through the camera: a sphere under light 0
// as it starts, a point light, a spot light and ambient light alone, each against the
// reference renderer given the lights the commands should make; fog against worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/gl_reference.h"
#include "support/image_compare.h"
#include "tests/scene3d/camera/scene_fixture.h"
#include "vexlor/camera.h"
#include "vexlor/gfx2d.h"
#include "vexlor/light.h"

namespace vexlor::testing {
namespace {

constexpr int kWidth = 96, kHeight = 72;
constexpr float kDegrees = 0.017453292f;
constexpr ref::Vec3 kEye{0, 1, -5};

// The material the sphere is drawn with: ambient white, so the global ambient light shows
// as it is.
gpu::Material sphereMaterial() {
  gpu::Material m;
  m.diffuse = {0.8f, 0.6f, 0.4f, 1};
  m.ambient = {1, 1, 1, 1};
  return m;
}

class LightRenderTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(kWidth, kHeight);
    BackdropOn(0);
    BackdropColor(0, 0xFF000000u);
    PositionCamera(0, kEye.x, kEye.y, kEye.z);
    PointCamera(0, 0, 0, 0);
  }

  // What each camera draws: the sphere at the origin, depth-tested, back faces culled, no
  // texture, whatever 2D drawing left set.
  static void drawSphere() {
    drawing() = [](int) {
      gpu::Device& d = device();
      d.setRenderState(gpu::RenderState::CullMode, std::uint32_t(gpu::Cull::Ccw));
      d.setRenderState(gpu::RenderState::ZEnable, 1);
      d.setRenderState(gpu::RenderState::ZWriteEnable, 1);
      d.setRenderState(gpu::RenderState::AlphaBlendEnable, 0);
      d.setTexture(0, nullptr);
      d.setTextureStageState(0, gpu::TextureStageState::ColorOp, std::uint32_t(gpu::TextureOp::Disable));
      drawLit(sphere({0, 0, 0}, 1), sphereMaterial());
    };
  }

  // The same frame as plain data, with the lights and ambient colour the commands should
  // have given the device: what the camera module's view and projection are worked out
  // to be, not read back from it.
  static ref::Scene referenceScene(const std::vector<ref::Light>& lights, std::uint32_t ambient) {
    ref::Scene s;
    s.width = kWidth;
    s.height = kHeight;
    s.clearColor = 0xFF000000u;
    ref::Mesh mesh;
    mesh.format.normal = true;
    mesh.vertices = sphere({0, 0, 0}, 1);
    s.meshes.push_back(mesh);
    ref::Draw d;
    d.view = ref::lookAt(kEye, {0, 0, 0}, {0, 1, 0});
    d.projection = ref::perspective(61.962135f * kDegrees, float(kWidth) / float(kHeight), 1, 3000);
    d.lighting.enable = true;
    d.lighting.colorVertex = false;
    d.lighting.ambient = ambient;
    const gpu::Material m = sphereMaterial();
    d.lighting.material.diffuse = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
    d.lighting.material.ambient = {m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a};
    for (std::size_t i = 0; i < lights.size(); ++i) d.lighting.lights[i] = lights[i];
    s.draws.push_back(d);
    return s;
  }

  void expectReferencePicture(const std::vector<ref::Light>& lights, std::uint32_t ambient) {
    std::string error;
    ref::GlReference* gl = ref::GlReference::shared(error);
    // Not a skip: scripts/setup installs Mesa's EGL and GL, so a missing one is a fault.
    ASSERT_NE(gl, nullptr) << error;
    ref::Picture want;
    ASSERT_TRUE(gl->render(referenceScene(lights, ambient), want, error)) << error;
    drawSphere();
    RefreshScreen();
    const ref::Picture ours = screenPicture();
    EXPECT_TRUE(ref::picturesAgree(ours, want));
    // A sphere lit by nothing agrees with another: the light must show.
    int lit = 0;
    for (std::uint32_t p : ours.pixels) lit += ((p >> 16) & 0xFF) > 0x50;
    EXPECT_GT(lit, 100);
  }
};

ref::Light pointLight(ref::Vec3 at, ref::ColorF diffuse, float range) {
  ref::Light l;
  l.enabled = true;
  l.type = ref::LightType::Point;
  l.diffuse = diffuse;
  l.specular = {1, 1, 1, 1};
  l.position = at;
  l.range = range;
  l.attenuation0 = 1;
  l.attenuation2 = 1.0f / ((range / 3) * (range / 3));
  return l;
}

TEST_F(LightRenderTest, LightZeroAsItStarts) {
  ref::Light zero;
  zero.enabled = true;
  zero.type = ref::LightType::Directional;
  zero.diffuse = {1, 1, 1, 0};
  zero.direction = {0.1f, -0.7f, 0.2f};
  zero.range = 5000;
  expectReferencePicture({zero}, 0xFF3F3F3Fu);
}

TEST_F(LightRenderTest, APointLight) {
  HideLight(0);
  MakeLight(1);
  PositionLight(1, 2, 2, -3);
  ColorLight(1, Rgb(255, 200, 100));
  SetLightRange(1, 30);
  expectReferencePicture({pointLight({2, 2, -3}, {1, 200 / 255.0f, 100 / 255.0f, 0}, 30)}, 0xFF3F3F3Fu);
}

TEST_F(LightRenderTest, ASpotLightFromAbove) {
  // Seen from the light, the sphere lies inside the inner cone.
  HideLight(0);
  MakeLight(1);
  SetSpotLight(1, 40, 80);
  PositionLight(1, 0, 4, 0);
  ref::Light spot = pointLight({0, 4, 0}, {1, 1, 1, 0}, 1000);
  spot.type = ref::LightType::Spot;
  spot.direction = {0, -1, 0};
  spot.falloff = 1;
  spot.theta = 40 * kDegrees;
  spot.phi = 80 * kDegrees;
  expectReferencePicture({spot}, 0xFF3F3F3Fu);

  // Aimed away, the sphere is outside the outer cone: only the ambient light is left.
  PointLight(1, 10, 4, 0);
  RefreshScreen();
  EXPECT_EQ(screenPixel(kWidth / 2, kHeight / 2), 0x3F3F3Fu);
}

TEST_F(LightRenderTest, AmbientLightAlone) {
  HideLight(0);
  ColorAmbientLight(Rgb(0, 128, 255));
  SetAmbientLight(50);
  std::string error;
  ref::GlReference* gl = ref::GlReference::shared(error);
  ASSERT_NE(gl, nullptr) << error;
  ref::Picture want;
  ASSERT_TRUE(gl->render(referenceScene({}, 0xFF00407Fu), want, error)) << error;
  drawSphere();
  RefreshScreen();
  EXPECT_TRUE(ref::picturesAgree(screenPicture(), want));
  EXPECT_EQ(screenPixel(kWidth / 2, kHeight / 2), 0x00407Fu);
}

// Fog: red squares straight ahead at three depths, each the same size on the screen.
class FogTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(kWidth, kHeight);
    BackdropOn(0);
    BackdropColor(0, 0xFF000000u);
    drawing() = [](int) {
      device().setRenderState(gpu::RenderState::CullMode, std::uint32_t(gpu::Cull::None));
      for (int i = 0; i < 3; ++i) {
        const float z = kDepths[i];
        drawColoured(square(kLeans[i] * z, 0, z, 0.1f * z, 0xFFFF0000u));
      }
    };
  }

  // The middle of square i on the screen.
  static std::uint32_t squareColour(int i) {
    const float xs = 1.0f / std::tan(61.962135f * kDegrees / 2) / (float(kWidth) / float(kHeight));
    return screenPixel(int(std::lround(kWidth / 2.0f + kLeans[i] * xs * kWidth / 2)), kHeight / 2);
  }

  static void expectColours(const std::uint32_t (&want)[3], const char* what) {
    RefreshScreen();
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t got = squareColour(i);
      for (int shift : {16, 8, 0})
        EXPECT_NEAR(int(got >> shift & 0xFF), int(want[i] >> shift & 0xFF), 1)
            << what << ", square at depth " << kDepths[i] << ": 0x" << std::hex << got;
    }
  }

  static constexpr float kDepths[3] = {5, 20, 40};
  static constexpr float kLeans[3] = {-0.5f, 0, 0.5f};
};

TEST_F(FogTest, FogFadesWithDepthBetweenItsDistances) {
  FogColor(0, 0, 255);
  FogDistance(10, 30);
  expectColours({0xFF0000u, 0xFF0000u, 0xFF0000u}, "before FogOn");
  FogOn();
  // Before the start untouched, half way half fog, past the end all fog.
  expectColours({0xFF0000u, 0x800080u, 0x0000FFu}, "on");
  FogOff();
  expectColours({0xFF0000u, 0xFF0000u, 0xFF0000u}, "off");
  FogColor(0, 255, 0);
  FogOn();
  expectColours({0xFF0000u, 0x808000u, 0x00FF00u}, "green");
  // The end alone: fog now runs from 10 to 50.
  FogDistance(50);
  expectColours({0xFF0000u, 0xBF4000u, 0x40BF00u}, "further");
}

}  // namespace
}  // namespace vexlor::testing
