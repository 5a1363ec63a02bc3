// Light commands: errors, the records as the device is given them (types, ranges, aiming,
// colours, what waits for the next apply), the ambient light, fog and the switches as
// render states, vectors in and out, and everything kept across a new display mode.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/scene3d/camera/scene_fixture.h"
#include "vexlor/display.h"
#include "vexlor/gfx2d.h"
#include "vexlor/light.h"
#include "vexlor/vectors.h"

namespace vexlor::testing {
namespace {

// Starts a 64x48 scene. The helpers read light records, enable flags and render states back from
// the device, so each check sees what the light commands gave the device, not what the module
// keeps for itself.
class LightTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(64, 48);
  }

  // A failed getLight is reported as a test failure naming the light number, so a wrong record is
  // not the only symptom of a missing light.
  static gpu::Light deviceLight(int light) {
    gpu::Light l;
    EXPECT_TRUE(gpu::succeeded(device().getLight(std::uint32_t(light), l))) << "light " << light;
    return l;
  }
  static bool deviceEnabled(int light) {
    // Starts false, so a light whose flag is never written reads as off.
    bool on = false;
    device().getLightEnable(std::uint32_t(light), &on);
    return on;
  }
  static std::uint32_t renderState(gpu::RenderState which) {
    // Starts at 0, the value a state that is never written reads as.
    std::uint32_t v = 0;
    device().getRenderState(which, &v);
    return v;
  }
};

// Checks each component on its own within the tolerance and tags every failure with what. The
// default 1e-5 suits unit directions and small coordinates.
void expectVector(gpu::Vector3 got, gpu::Vector3 want, const std::string& what, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Each case starts from a clear error cell. 7305 is for light 0, 7301 for numbers below 0 or as
// large as 22000001, 7302 for making one twice, 7303 for a missing light, and 7801 for a vector
// argument that cannot be used.
TEST_F(LightTest, CommandsRaiseTheirCodes) {
  MakeVector3(50);
  // Matrix 51 exists, so the 7801 from RotateLightToVector(0, 51) comes from its kind, not from a
  // missing item.
  MakeMatrix4(51);
  expectCodes({
      {"make light 0", [] { MakeLight(0); }, 7305},
      {"make a negative light", [] { MakeLight(-1); }, 7301},
      {"make past the last number", [] { MakeLight(22000001); }, 7301},
      {"make one that exists", [] { MakeLight(1); MakeLight(1); }, 7302},
      {"delete light 0", [] { DeleteLight(0); }, 7305},
      {"delete a negative light", [] { DeleteLight(-5); }, 7301},
      {"delete a missing light", [] { DeleteLight(4); }, 7303},
      {"a negative light", [] { PositionLight(-1, 0, 0, 0); }, 7301},
      {"a missing light", [] { ColorLight(9, 0xFF0000u); }, 7303},
      {"hide a missing light", [] { HideLight(9); }, 7303},
      {"type of a missing light", [] { EXPECT_EQ(LightType(9), -1); }, 7303},
      {"exists, negative", [] { EXPECT_EQ(LightExist(-1), 0); }, 7301},
      {"position from a missing vector", [] { PositionLightToVector(0, 99); }, 7801},
      {"direction from a matrix", [] { RotateLightToVector(0, 51); }, 7801},
      {"position into a missing vector", [] { SetVectorToLightPosition(99, 0); }, 7801},
  });
  // The existence query raises nothing for a number in range, whether or not the light exists.
  // LightType(9) does raise 7303 and returns -1.
  errorCell = 0;
  EXPECT_EQ(LightExist(0), 1);
  EXPECT_EQ(LightExist(9), 0);
  EXPECT_EQ(errorCell, 0);
  // A direction read from something that is not a 3-vector leaves the light as it was.
  RotateLightToVector(0, 51);
  // (0.1, -0.7, 0.2) is light 0's starting direction, as the next test checks.
  expectVector(deviceLight(0).direction, {0.1f, -0.7f, 0.2f}, "light 0 kept");
}

TEST_F(LightTest, TheDeviceIsGivenEachKindOfLight) {
  // Light 0 from the start; a new light; the same light made spot, then directional.
  gpu::Light zero = deviceLight(0);
  // Light 0 starts as a white directional light with range 5000 and constant attenuation 1.
  EXPECT_EQ(zero, (gpu::Light{gpu::LightType::Directional, {1, 1, 1, 0}, {}, {}, {}, {0.1f, -0.7f, 0.2f},
                              5000, 0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(deviceEnabled(0));
  // LightType answers 1 for directional, 2 for point and 3 for spot.
  EXPECT_EQ(LightType(0), 1);

  MakeLight(3);
  // A new point light gets attenuation2 = 1 / (range / 3)^2 = 9 / range^2. For range 1000 that is
  // 9e-6, which the next line checks with a tighter tolerance.
  const float third = 1000.0f / 3.0f;
  EXPECT_EQ(deviceLight(3), (gpu::Light{gpu::LightType::Point, {1, 1, 1, 0}, {1, 1, 1, 1}, {}, {}, {}, 1000, 0,
                                        1, 0, 1.0f / (third * third), 0, 0}));
  EXPECT_NEAR(deviceLight(3).attenuation2, 9.0e-6f, 1e-8f);
  EXPECT_TRUE(deviceEnabled(3));
  EXPECT_EQ(LightType(3), 2);
  EXPECT_EQ(LightRange(3), 1000.0f);

  // A spot light starts at the origin pointing straight down, wherever the light was.
  PositionLight(3, 5, 6, 7);
  SetLightRange(3, 300);
  SetSpotLight(3, 30, 60);
  EXPECT_EQ(deviceLight(3), (gpu::Light{gpu::LightType::Spot, {1, 1, 1, 0}, {1, 1, 1, 1}, {}, {0, 0, 0}, {0, -1, 0},
                                        300, 1, 1, 0, 0, 30 * 0.017453292f, 60 * 0.017453292f}));
  EXPECT_EQ(LightType(3), 3);
  EXPECT_EQ(LightPositionX(3), 0.0f);
  EXPECT_EQ(LightDirectionY(3), -1.0f);

  SetDirectionalLight(3, 0, 0, 1);
  EXPECT_EQ(deviceLight(3).type, gpu::LightType::Directional);
  // The device gets range 5000 for a directional light while LightRange still answers the
  // program's 300.
  EXPECT_EQ(deviceLight(3).range, 5000.0f);
  EXPECT_EQ(LightType(3), 1);
  // The program's range is kept for the next point light.
  EXPECT_EQ(LightRange(3), 300.0f);
  SetPointLight(3, 1, 2, 3);
  EXPECT_EQ(deviceLight(3).range, 300.0f);
  // Range 300 brings back 9 / 300^2 = 1 / 10000.
  EXPECT_NEAR(deviceLight(3).attenuation2, 1.0f / 10000.0f, 1e-9f);
  expectVector(deviceLight(3).position, {1, 2, 3}, "point light");

  DeleteLight(3);
  // Deleting turns the device's light off, not just the module's record.
  EXPECT_FALSE(deviceEnabled(3));
  EXPECT_EQ(LightExist(3), 0);
}

TEST_F(LightTest, AimingColouringAndWhatWaitsForTheNextApply) {
  MakeLight(1);
  struct Case {
    const char* name;
    std::function<void()> command;
    gpu::Vector3 direction;
  } aims[] = {
      {"x turns z down", [] { RotateLight(1, 90, 0, 0); }, {0, -1, 0}},
      {"y turns z to x", [] { RotateLight(1, 0, 90, 0); }, {1, 0, 0}},
      {"x first, then y", [] { RotateLight(1, 90, 90, 0); }, {0, -1, 0}},
      {"y, then z", [] { RotateLight(1, 0, 90, 90); }, {0, 1, 0}},
      {"at a point", [] { PositionLight(1, 1, 1, 1); PointLight(1, 4, 5, 1); }, {0.6f, 0.8f, 0}},
      // Aimed at where it stands, the light has no direction to take and keeps its own.
      {"at itself", [] { PositionLight(1, 1, 1, 1); PointLight(1, 0, 0, 5); PointLight(1, 1, 1, 1); },
       {-0.2357023f, -0.2357023f, 0.9428090f}},
  };
  // The cases share light 1, so each starts where the one before left it. This matters for "at
  // itself".
  for (const Case& c : aims) {
    c.command();
    expectVector(deviceLight(1).direction, c.direction, c.name);
    EXPECT_NEAR(LightDirectionZ(1), c.direction.z, 1e-5f) << c.name;
  }

  ColorLight(1, Rgb(255, 51, 0));
  // Colour parts go to 0..1 by dividing by 255, and the diffuse alpha stays 0.
  EXPECT_EQ(deviceLight(1).diffuse, (gpu::ColorValue{1, 51 / 255.0f, 0, 0}));
  ColorLight(1, 0, 255, 102);
  EXPECT_EQ(deviceLight(1).diffuse, (gpu::ColorValue{0, 1, 102 / 255.0f, 0}));

  // A range of 0 or below would divide by zero or light nothing: the light keeps its own.
  SetLightRange(1, 600);
  // Both an invalid range of zero and a negative one leave range 600 and a finite attenuation2 on
  // the device.
  for (float range : {0.0f, -20.0f}) {
    SetLightRange(1, range);
    EXPECT_EQ(LightRange(1), 600.0f) << range;
    EXPECT_EQ(deviceLight(1).range, 600.0f) << range;
    EXPECT_TRUE(std::isfinite(deviceLight(1).attenuation2)) << range;
  }

  // The finer settings reach the device with the next command that applies the light.
  SetLightAttenuation1(1, 0.5f);
  SetLightFalloff(1, 2);
  SetLightSpecular(1, 1, 0.25f, 0.5f, 0.75f);
  SetLightAmbient(1, 1, 0.1f, 0.2f, 0.3f);
  SetLightAttenuation0(1, 3);
  // The five settings above are only stored: the device still shows attenuation1 as 0 until
  // ApplyLight.
  EXPECT_EQ(deviceLight(1).attenuation1, 0.0f);
  ApplyLight(1);
  const gpu::Light l = deviceLight(1);
  EXPECT_EQ(l.attenuation1, 0.5f);
  EXPECT_EQ(l.attenuation0, 3.0f);
  EXPECT_EQ(l.falloff, 2.0f);
  EXPECT_EQ(l.specular, (gpu::ColorValue{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_EQ(l.ambient, (gpu::ColorValue{0.1f, 0.2f, 0.3f, 1}));
  SetLightAttenuation2(1, 0.125f);
  // PositionLight also sends the whole record, so the attenuation2 stored just before reaches the
  // device.
  PositionLight(1, 0, 0, 0);
  EXPECT_EQ(deviceLight(1).attenuation2, 0.125f);

  HideLight(1);
  EXPECT_FALSE(deviceEnabled(1));
  EXPECT_EQ(LightVisible(1), 0);
  ShowLight(1);
  EXPECT_TRUE(deviceEnabled(1));
  EXPECT_EQ(LightVisible(1), 1);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(LightTest, PositionAndDirectionGoToAndFromVectors) {
  MakeLight(2);
  MakeVector3(1);
  // Vector 2 holds angles in degrees: a 90 turn about y aims +z along +x.
  SetVector3(1, 4, 5, 6);
  MakeVector3(2);
  SetVector3(2, 0, 90, 0);
  PositionLightToVector(2, 1);
  RotateLightToVector(2, 2);
  expectVector(deviceLight(2).position, {4, 5, 6}, "position");
  expectVector(deviceLight(2).direction, {1, 0, 0}, "direction");
  MakeVector3(3);
  SetVectorToLightPosition(3, 2);
  EXPECT_EQ(GetYVector3(3), 5.0f);
  // SetVectorToLightRotation gives the light's direction vector, here light 0's starting y of
  // -0.7, not angles.
  SetVectorToLightRotation(3, 0);
  EXPECT_NEAR(GetYVector3(3), -0.7f, 1e-6f);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(LightTest, AmbientLightIsThePercentageOfItsColourHeldToFullStrength) {
  // The starting ambient colour is 0x3F in each part with full alpha.
  EXPECT_EQ(renderState(gpu::RenderState::Ambient), 0xFF3F3F3Fu);
  struct Case {
    int percent;
    unsigned colour;
    std::uint32_t ambient;
  } cases[] = {
      {50, Rgb(100, 200, 40), 0xFF326414u},
      {100, Rgb(255, 128, 1), 0xFFFF8001u},
      // Past 100 each part stops at 255, where it once ran on into the next byte's range.
      {200, Rgb(255, 255, 255), 0xFFFFFFFFu},
      {150, Rgb(200, 100, 0), 0xFFFF9600u},
      {0, Rgb(255, 255, 255), 0xFF000000u},
      {-10, Rgb(255, 255, 255), 0xFF000000u},
  };
  for (const Case& c : cases) {
    ColorAmbientLight(c.colour);
    SetAmbientLight(c.percent);
    EXPECT_EQ(renderState(gpu::RenderState::Ambient), c.ambient) << c.percent << "%";
  }
}

TEST_F(LightTest, FogSettingsKeepWhileFogIsOff) {
  EXPECT_EQ(renderState(gpu::RenderState::FogEnable), 0u);
  EXPECT_EQ(GetCoreData()->fogEnabled, 0);
  FogColor(255, 0, 0);
  FogDistance(10, 200);
  FogOff();
  FogOn();
  EXPECT_EQ(GetCoreData()->fogEnabled, 1);
  EXPECT_EQ(renderState(gpu::RenderState::FogEnable), 1u);
  // The three-part form stores the colour with a zero alpha byte.
  EXPECT_EQ(renderState(gpu::RenderState::FogColor), 0x00FF0000u);
  EXPECT_EQ(renderState(gpu::RenderState::FogVertexMode), std::uint32_t(gpu::FogMode::Linear));
  EXPECT_EQ(gpu::bitsFloat(renderState(gpu::RenderState::FogStart)), 10.0f);
  EXPECT_EQ(gpu::bitsFloat(renderState(gpu::RenderState::FogEnd)), 200.0f);
  // A colour given as one value lasts until the next FogOn; the end alone keeps the start.
  FogColor(0xFF00FF00u);
  EXPECT_EQ(renderState(gpu::RenderState::FogColor), 0xFF00FF00u);
  FogDistance(500);
  FogOn();
  // FogOn sends the stored three-part colour again, replacing the one-value colour.
  EXPECT_EQ(renderState(gpu::RenderState::FogColor), 0x00FF0000u);
  EXPECT_EQ(gpu::bitsFloat(renderState(gpu::RenderState::FogStart)), 10.0f);
  EXPECT_EQ(gpu::bitsFloat(renderState(gpu::RenderState::FogEnd)), 500.0f);
  // Each part is taken as a byte.
  FogColor(256 + 1, 2, -1);
  // 257 keeps its low byte 0x01, and -1 becomes 0xFF.
  EXPECT_EQ(renderState(gpu::RenderState::FogColor), 0x000102FFu);
  FogOff();
  EXPECT_EQ(renderState(gpu::RenderState::FogEnable), 0u);
  EXPECT_EQ(GetCoreData()->fogEnabled, 0);

  SpecularOn();
  NormalizationOn();
  EXPECT_EQ(renderState(gpu::RenderState::SpecularEnable), 1u);
  EXPECT_EQ(renderState(gpu::RenderState::NormalizeNormals), 1u);
  SpecularOff();
  NormalizationOff();
  EXPECT_EQ(renderState(gpu::RenderState::SpecularEnable), 0u);
  EXPECT_EQ(renderState(gpu::RenderState::NormalizeNormals), 0u);
}

TEST_F(LightTest, LightsAmbientAndFogOutliveANewDisplayMode) {
  MakeLight(2);
  SetSpotLight(2, 20, 40);
  PositionLight(2, 1, 8, 1);
  HideLight(0);
  MakeLight(5);
  ColorLight(5, Rgb(0, 0, 255));
  SetAmbientLight(60);
  FogColor(0, 40, 80);
  FogDistance(5, 50);
  FogOn();
  SpecularOn();
  const gpu::Light before[] = {deviceLight(0), deviceLight(2), deviceLight(5)};

  ASSERT_TRUE(SetDisplayMode(96, 72, 32));
  EXPECT_EQ(errorCell, 0);
  const int numbers[] = {0, 2, 5};
  // Whole records, including the spot's aim and the hidden light 0, are compared with those read
  // before the mode change.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(deviceLight(numbers[i]), before[i]) << "light " << numbers[i];
  EXPECT_FALSE(deviceEnabled(0));
  EXPECT_TRUE(deviceEnabled(2));
  EXPECT_TRUE(deviceEnabled(5));
  EXPECT_EQ(LightType(2), 3);
  EXPECT_EQ(LightVisible(0), 0);
  // 60% of the white the ambient colour starts as: 255 * 0.6 = 153 = 0x99.
  EXPECT_EQ(renderState(gpu::RenderState::Ambient), 0xFF999999u);
  EXPECT_EQ(renderState(gpu::RenderState::FogEnable), 1u);
  // (0, 40, 80) in hex is 0x00, 0x28, 0x50.
  EXPECT_EQ(renderState(gpu::RenderState::FogColor), 0x00002850u);
  EXPECT_EQ(gpu::bitsFloat(renderState(gpu::RenderState::FogEnd)), 50.0f);
  EXPECT_EQ(GetCoreData()->fogEnabled, 1);
  EXPECT_EQ(renderState(gpu::RenderState::SpecularEnable), 1u);
}

}  // namespace
}  // namespace vexlor::testing
