// Camera commands: errors, the view and projection against worked values, moves worked
// out from the camera's state (pointing, turning, following, steering, framing), vectors
// in and out, and what other modules read of a camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "platform/os/window.h"
#include "scene3d/camera/camera_module.h"
#include "scene3d/maths/maths3d.h"
#include "scene3d/maths/vector_module.h"
#include "scene3d/object/object_store.h"
#include "support/scene3d_reference.h"
#include "tests/scene3d/camera/scene_fixture.h"
#include "vexlor/camera.h"
#include "vexlor/gfx2d.h"
#include "vexlor/input.h"
#include "vexlor/primitives.h"
#include "vexlor/vectors.h"

namespace vexlor::testing {
namespace {

namespace m3 = maths3d;

constexpr int kWidth = 128, kHeight = 96;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = kPi / 180.0f;

class CameraTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(kWidth, kHeight);
  }

  static const CameraData& data(int camera) {
    const void* record = GetLinkTable().camera.GetCameraData(camera);
    EXPECT_NE(record, nullptr) << "camera " << camera;
    return *static_cast<const CameraData*>(record);
  }

  static gpu::Matrix deviceTransform(gpu::TransformState which) {
    gpu::Matrix m;
    device().getTransform(which, m);
    return m;
  }
};

void expectMatrixNear(const float (&got)[4][4], const float (&want)[4][4], const std::string& what,
                      float tolerance = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got[r][c], want[r][c], tolerance) << what << ", row " << r << " column " << c;
}

void expectVectorNear(CameraVector got, ref::Vec3 want, const std::string& what, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST_F(CameraTest, CommandsRaiseTheirCodes) {
  MakeVector3(50);
  MakeMatrix4(51);
  expectCodes({
      {"make camera 0", [] { MakeCamera(0); }, 7205},
      {"make a negative camera", [] { MakeCamera(-1); }, 7201},
      {"make past the last number", [] { MakeCamera(22000001); }, 7201},
      {"make one that exists", [] { MakeCamera(1); MakeCamera(1); }, 7202},
      {"delete camera 0", [] { DeleteCamera(0); }, 7205},
      {"delete a missing camera", [] { DeleteCamera(5); }, 7203},
      {"a negative camera", [] { PositionCamera(-1, 0, 0, 0); }, 7201},
      {"a missing camera", [] { XRotateCamera(7, 10); }, 7203},
      {"current camera -1", [] { SetCurrentCamera(-1); }, 7201},
      {"current camera missing", [] { SetCurrentCamera(3); }, 7203},
      {"the current camera deleted", [] { MakeCamera(4); SetCurrentCamera(4); DeleteCamera(4); MoveCamera(1.0f); }, 7203},
      {"image 0", [] { SetCameraToImage(0, 0, 16, 16, 0); }, 501},
      {"image past the last number", [] { SetCameraToImage(0, 22000001, 16, 16, 0); }, 501},
      {"image of a missing camera", [] { SetCameraToImage(6, 0, 16, 16, 0); }, 7203},
      {"position from a missing vector", [] { PositionCameraToVector(0, 99); }, 7801},
      {"angles from a matrix", [] { RotateCameraToVector(0, 51); }, 7801},
      {"position into a missing vector", [] { SetVectorToCameraPosition(99, 0); }, 7801},
      {"orientation of a negative camera", [] { SetCameraToObjectOrientation(-1, 1); }, 7203},
  });
  // A failed query answers 0; a negative camera was never made; camera 0 goes nowhere.
  errorCell = 0;
  EXPECT_EQ(CameraPositionX(8), 0.0f);
  EXPECT_EQ(errorCell, 7203);
  EXPECT_EQ(GetLinkTable().camera.GetCameraData(-1), nullptr);
  EXPECT_NE(GetLinkTable().camera.GetCameraData(0), nullptr);
  errorCell = 0;
  SetCurrentCamera(0);
  EXPECT_EQ(errorCell, 0);
  // Angles read from something that is not a 3-vector leave the camera as it was.
  RotateCamera(0, 10, 20, 30);
  RotateCameraToVector(0, 51);
  EXPECT_EQ(CameraAngleY(0), 20.0f);
}

TEST_F(CameraTest, ANewCameraHasTheDefaults) {
  MakeCamera(3);
  EXPECT_EQ(GetCoreData()->currentCamera, 3);
  for (int camera : {0, 3}) {
    const CameraData& c = data(camera);
    EXPECT_EQ(c.activeViewport.width, std::uint32_t(kWidth));
    EXPECT_EQ(c.activeViewport.height, std::uint32_t(kHeight));
    EXPECT_EQ(c.fov, 61.962135f);
    EXPECT_EQ(c.nearRange, 1.0f);
    EXPECT_EQ(c.farRange, 3000.0f);
    // Looking along z from the origin: the view is the identity.
    expectMatrixNear(c.view, ref::Matrix{}.m, "view of camera " + std::to_string(camera));
  }
  EXPECT_EQ(data(0).backdropOn, 0);
  EXPECT_EQ(data(0).backdropColor, 0xFF000080u);
  EXPECT_EQ(data(3).backdropOn, 1);
  EXPECT_EQ(data(3).backdropColor, 0xFF008000u);
  // MakeCamera names the new camera in CoreData, but the commands without a number still
  // address camera 0.
  PositionCamera(1, 2, 3);
  EXPECT_EQ(CameraPositionX(0), 1.0f);
  EXPECT_EQ(CameraPositionX(3), 0.0f);
}

TEST_F(CameraTest, TheViewFollowsEveryMoveAsWorkedOut) {
  const float r = std::sqrt(0.5f);
  struct Case {
    const char* name;
    std::function<void()> moves;
    ref::Vec3 eye, look, up;
  } cases[] = {
      {"position and a quarter turn", [] { PositionCamera(0, 1, 2, 3); RotateCamera(0, 0, 90, 0); },
       {1, 2, 3}, {1, 0, 0}, {0, 1, 0}},
      // x first: pitched down 30 degrees, then turned a quarter to the right.
      {"x then y", [] { RotateCamera(0, 30, 90, 0); },
       {0, 0, 0}, {0.8660254f, -0.5f, 0}, {0.5f, 0.8660254f, 0}},
      // y first: the quarter turn, then the pitch about the world's x axis, which is now
      // the look axis: a roll.
      {"y then x", [] { SetCameraRotationZYX(0); RotateCamera(0, 30, 90, 0); },
       {0, 0, 0}, {1, 0, 0}, {0, 0.8660254f, 0.5f}},
      {"point up and ahead", [] { PointCamera(0, 0, 10, 10); }, {0, 0, 0}, {0, r, r}, {0, r, -r}},
      {"point back at the origin", [] { PositionCamera(0, 5, 0, 5); PointCamera(0, 0, 0, 0); },
       {5, 0, 5}, {-r, 0, -r}, {0, 1, 0}},
      {"move along the axes", [] { RotateCamera(0, 0, 90, 0); MoveCamera(0, 10); MoveCameraUp(0, 2);
                                   MoveCameraLeft(0, 3); MoveCameraDown(0, 1); MoveCameraRight(0, 1); },
       {10, 1, 2}, {1, 0, 0}, {0, 1, 0}},
      {"turn left", [] { TurnCameraLeft(0, 90); }, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
      {"turn right after pointing", [] { PointCamera(0, 10, 0, 0); TurnCameraRight(0, 90); },
       {0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {"pitch up", [] { PitchCameraUp(0, 30); }, {0, 0, 0}, {0, 0.5f, 0.8660254f}, {0, 0.8660254f, -0.5f}},
      {"pitch down", [] { PitchCameraDown(0, 30); }, {0, 0, 0}, {0, -0.5f, 0.8660254f}, {0, 0.8660254f, 0.5f}},
      {"roll left", [] { RollCameraLeft(0, 90); }, {0, 0, 0}, {0, 0, 1}, {-1, 0, 0}},
      // Turning acts about the camera's own up axis: pitched up, a turn stays pitched.
      {"pitch then turn", [] { PitchCameraUp(0, 90); TurnCameraLeft(0, 90); }, {0, 0, 0}, {-1, 0, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SetCameraRotationXYZ(0);
    PositionCamera(0, 0, 0, 0);
    RotateCamera(0, 0, 0, 0);
    c.moves();
    const CameraData& cam = data(0);
    expectVectorNear(cam.position, c.eye, std::string(c.name) + ": position");
    expectVectorNear(cam.look, c.look, std::string(c.name) + ": look");
    expectVectorNear(cam.up, c.up, std::string(c.name) + ": up");
    EXPECT_NEAR(CameraLookX(0), c.look.x, 1e-4f) << c.name;
    const ref::Vec3 at{c.eye.x + c.look.x, c.eye.y + c.look.y, c.eye.z + c.look.z};
    expectMatrixNear(cam.view, ref::lookAt(c.eye, at, c.up).m, std::string(c.name) + ": view");
    // Camera 0 is the current camera: the device has its view at once.
    expectMatrixNear(deviceTransform(gpu::TransformState::View).m, cam.view, std::string(c.name) + ": device");
  }
}

TEST_F(CameraTest, AnglesReadBackFromAFreeRotationGiveTheSameView) {
  // A quarter turn is where the angle of y comes from an arcsine at the end of its range:
  // angles set from the ones read back must look the same way.
  for (float turn : {90.0f, -90.0f, 45.0f}) {
    RotateCamera(0, 0, 0, 0);
    TurnCameraLeft(0, turn);
    const CameraVector look = data(0).look;
    RotateCamera(0, CameraAngleX(0), CameraAngleY(0), CameraAngleZ(0));
    expectVectorNear(data(0).look, {look.x, look.y, look.z}, "turned left " + std::to_string(turn));
  }
  // Rounding can carry the sine of the y angle just past 1: it is taken as 1 there, with
  // the sign of a quarter turn the matrix has.
  for (float sine : {1.0000001f, -1.0000001f}) {
    m3::Mat4 m = m3::rotationY(sine > 0 ? -kPi / 2 : kPi / 2);
    m.m[0][2] = sine;
    const m3::Vec3 a = m3::anglesXYZ(m);
    EXPECT_NEAR(a.y, sine > 0 ? -kPi / 2 : kPi / 2, 1e-6f) << sine;
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.z, 0.0f);
  }
  // Pointing wraps its angles into [0, 360).
  PointCamera(0, -10, -10, 0);
  EXPECT_GE(CameraAngleX(0), 0.0f);
  EXPECT_LT(CameraAngleX(0), 360.0f);
  EXPECT_NEAR(CameraAngleY(0), 270.0f, 1e-3f);
}

TEST_F(CameraTest, AnglesWrapIntoOneTurn) {
  struct Case {
    float in, out;
  } cases[] = {{725, 5}, {-10, 350}, {360, 0}, {0, 0}, {359.5f, 359.5f}, {36000.0f + 20, 20}, {1e9f, 0}};
  for (const Case& c : cases) EXPECT_NEAR(camera::wrapAngle(c.in), c.out, 1e-3f) << c.in;
}

TEST_F(CameraTest, TheProjectionMatchesWorkedValues) {
  const float ys = 1.0f / std::tan(61.962135f * kDegrees / 2);
  const float aspect = float(kWidth) / float(kHeight);
  expectMatrixNear(data(0).projection, ref::perspective(61.962135f * kDegrees, aspect, 1, 3000).m, "default");
  EXPECT_NEAR(data(0).projection[0][0], ys / aspect, 1e-4f);

  SetCameraFov(0, 90);
  SetCameraAspect(0, 2);
  SetCameraRange(0, 2, 102);
  const float want[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.02f, 1}, {0, 0, -2.04f, 0}};
  expectMatrixNear(data(0).projection, want, "set");
  expectMatrixNear(deviceTransform(gpu::TransformState::Projection).m, want, "on the device");
  // The vector module copies camera 0's matrices.
  MakeMatrix4(1);
  float copied[4][4];
  GetProjectionMatrix(1);
  GetMatrix(&copied[0][0], 1);
  expectMatrixNear(copied, want, "copied by the vector module");
  PositionCamera(0, 0, 0, -4);
  GetViewMatrix(1);
  GetMatrix(&copied[0][0], 1);
  EXPECT_NEAR(copied[3][2], 4.0f, 1e-5f);
}

TEST_F(CameraTest, ARangeReachesTheDeviceAtOnceOnlyForTheCurrentCamera) {
  MakeCamera(1);
  PositionCamera(0, 0, 0, 0);  // the device has camera 0's matrices again
  const gpu::Matrix before = deviceTransform(gpu::TransformState::Projection);
  SetCameraRange(1, 5, 50);
  EXPECT_EQ(deviceTransform(gpu::TransformState::Projection), before);
  float drawnWith = 0;
  drawing() = [&](int camera) {
    if (camera == 1) drawnWith = deviceTransform(gpu::TransformState::Projection).m[2][2];
  };
  RefreshScreen();
  EXPECT_NEAR(drawnWith, 50.0f / 45.0f, 1e-5f);
  SetCameraRange(0, 5, 50);
  EXPECT_NEAR(deviceTransform(gpu::TransformState::Projection).m[2][2], 50.0f / 45.0f, 1e-5f);
}

TEST_F(CameraTest, PositionAndAnglesGoToAndFromVectors) {
  MakeVector3(1);
  SetVector3(1, 4, 5, 6);
  MakeVector3(2);
  SetVector3(2, 0, 90, 0);
  PositionCameraToVector(0, 1);
  RotateCameraToVector(0, 2);
  expectVectorNear(data(0).position, {4, 5, 6}, "position");
  expectVectorNear(data(0).look, {1, 0, 0}, "look");
  MakeVector3(3);
  MakeVector3(4);
  SetVectorToCameraPosition(3);
  SetVectorToCameraRotation(4, 0);
  EXPECT_EQ(GetZVector3(3), 6.0f);
  EXPECT_EQ(GetYVector3(4), 90.0f);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(CameraTest, AutoFramingFramesTheFirstObjectAndSwitchesTheBackdropOn) {
  auto frame = GetLinkTable().camera.AutoFrameObject;
  ASSERT_NE(frame, nullptr);
  frame(0, 0, 0, 10);
  expectVectorNear(data(0).position, {0, 5, -30}, "framed");
  const float r = 1.0f / std::sqrt(5.0f * 5.0f + 30.0f * 30.0f);
  expectVectorNear(data(0).look, {0, -5 * r, 30 * r}, "looking at it");
  EXPECT_EQ(data(0).backdropOn, 1);
  // Far along z the camera still stands at -2 at most.
  frame(4, 0, 50, 1);
  expectVectorNear(data(0).position, {4, 0.5f, -2}, "limited");
  AutoFramingOff();
  frame(100, 100, 100, 1);
  expectVectorNear(data(0).position, {4, 0.5f, -2}, "off");
}

TEST_F(CameraTest, BackdropOffBeforeTheFirstObjectKeepsItOff) {
  BackdropOff(0);
  GetLinkTable().camera.AutoFrameObject(0, 0, 0, 10);
  EXPECT_EQ(data(0).backdropOn, 0);
  BackdropColor(Rgb(1, 2, 3));
  EXPECT_EQ(GetCoreData()->camera0BackdropColor, Rgb(1, 2, 3));
}

TEST_F(CameraTest, FollowingStepsTowardsTheSpotBehindTheTarget) {
  // Smooth 2: half of the way from the origin to (0, 5, -10) behind a target at the origin.
  SetCameraToFollow(0, 0, 0, 0, 0, 10, 5, 2, 0);
  expectVectorNear(data(0).position, {0, 2.5f, -5}, "smooth 2");
  // Below 1 the whole way at once, never an infinite step.
  for (float smooth : {0.0f, 0.5f, -3.0f}) {
    PositionCamera(0, 0, 0, 0);
    SetCameraToFollow(0, 0, 0, 0, 0, 10, 5, smooth, 0);
    expectVectorNear(data(0).position, {0, 5, -10}, "smooth " + std::to_string(smooth));
  }
  // The camera turns two thirds of the way towards the target: a target to its right,
  // from the spot it stands on, at 90 degrees.
  PositionCamera(0, 0, 0, 0);
  RotateCamera(0, 0, 0, 0);
  SetCameraToFollow(0, 10, 0, 0, 90, 10, 5, 1, 0);
  expectVectorNear(data(0).position, {0, 5, 0}, "beside");
  EXPECT_NEAR(CameraAngleY(0), 60.0f, 1e-3f);
}

TEST_F(CameraTest, ArrowKeysMoveAndTurnAndTheCameraIsLevelled) {
  ScanCode();  // the keyboard is taken at its first read
  RotateCamera(0, 20, 10, 30);
  SteerCameraWithArrowKeys(0, 2, 5);
  EXPECT_EQ(CameraAngleX(0), 0.0f);
  EXPECT_EQ(CameraAngleY(0), 10.0f);
  EXPECT_EQ(CameraAngleZ(0), 0.0f);
  RotateCamera(0, 0, 0, 0);
  os::headless::keyDown(38, window());  // up
  PumpMessages();
  SteerCameraWithArrowKeys(2, 5);
  expectVectorNear(data(0).position, {0, 0, 2}, "forward");
  os::headless::keyUp(38, window());
  os::headless::keyDown(37, window());  // left
  PumpMessages();
  SteerCameraWithArrowKeys(0, 2, 5);
  EXPECT_EQ(CameraAngleY(0), -5.0f);
  os::headless::keyUp(37, window());
  PumpMessages();
}

TEST_F(CameraTest, TakesOnAnObjectsOrientation) {
  GetLinkTable().object.GetObjectOrientation = [](int object, ObjectOrientation* out) {
    if (object != 7) return false;
    *out = ObjectOrientation{};
    out->angles = {0, 90, 0};
    out->look = {1, 0, 0};
    out->up = {0, 1, 0};
    out->right = {0, 0, -1};
    std::memcpy(out->rotation, ref::rotationY(kPi / 2).m, sizeof out->rotation);
    out->rotationOrder = 1;
    return true;
  };
  SetCameraToObjectOrientation(0, 7);
  EXPECT_EQ(errorCell, 0);
  expectVectorNear(data(0).look, {1, 0, 0}, "look");
  EXPECT_EQ(data(0).rotationOrderXYZ, 0);  // the object's order 1 is the camera's z, y, x
  // The camera keeps the inverse of the object's rotation: the view turns the world back.
  expectMatrixNear(data(0).rotation, ref::rotationY(-kPi / 2).m, "rotation");
  // A missing object changes nothing and is no error.
  RotateCamera(0, 0, 0, 0);
  SetCameraToObjectOrientation(3);
  EXPECT_EQ(errorCell, 0);
  expectVectorNear(data(0).look, {0, 0, 1}, "unchanged");
}


// The same from a real object of the object module: its placement, turned a quarter round
// the y axis, read as the object module gives it.
TEST_F(CameraTest, TakesOnARealObjectsOrientation) {
  MakeObjectBox(4, 1, 1, 1);
  ASSERT_EQ(errorCell, 0);
  object::findObject(4)->rotation = {0, 90, 0};
  SetCameraToObjectOrientation(0, 4);
  EXPECT_EQ(errorCell, 0);
  expectVectorNear(data(0).look, {1, 0, 0}, "look");
  expectVectorNear(data(0).right, {0, 0, -1}, "right");
  EXPECT_FLOAT_EQ(CameraAngleY(0), 90.0f);
  EXPECT_EQ(data(0).rotationOrderXYZ, 1);  // the object's order 0 is the camera's x, y, z
  expectMatrixNear(data(0).rotation, ref::rotationY(-kPi / 2).m, "rotation");
}

}  // namespace
}  // namespace vexlor::testing
