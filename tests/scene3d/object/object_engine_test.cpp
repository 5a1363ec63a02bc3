// Object commands in a started engine, where they meet the other modules: turning an
// object as the camera is turned, and the message the missing built-in effects give.
#include <gtest/gtest.h>

#include "scene3d/object/object_ops.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/camera.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"

namespace vexlor::testing {
namespace {

class ObjectEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(start(1, 64, 48), 0);
    errorCell = 0;
    MakeObjectBox(1, 1, 1, 1);
    ASSERT_EQ(errorCell, 0);
  }
};

TEST_F(ObjectEngineTest, ObjectsTurnAsTheCameraIsTurned) {
  struct Case {
    const char* what;
    void (*turn)();
  };
  const Case cases[] = {
      {"angles", [] { RotateCamera(0, 20, 40, 0); }},
      {"angles, z first", [] { SetCameraRotationZYX(0); RotateCamera(0, 20, 40, 10); }},
      {"turned about its own axes", [] { TurnCameraLeft(0, 30); PitchCameraUp(0, 15); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.turn();
    SetObjectToCameraOrientation(1);
    GetLinkTable().object.Update();
    // The object's nose, z, points where the camera looks.
    const object::Object& o = *object::findObject(1);
    EXPECT_NEAR(o.look.x, CameraLookX(0), 1e-4f);
    EXPECT_NEAR(o.look.y, CameraLookY(0), 1e-4f);
    EXPECT_NEAR(o.look.z, CameraLookZ(0), 1e-4f);
    EXPECT_NEAR(o.world.m[2][0], CameraLookX(0), 1e-4f);
    EXPECT_NEAR(o.world.m[2][1], CameraLookY(0), 1e-4f);
    EXPECT_NEAR(o.world.m[2][2], CameraLookZ(0), 1e-4f);
  }
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ObjectEngineTest, BuiltInEffectsSayTheyAreMissingAndChangeNothing) {
  const std::size_t stages = object::findObject(1)->root->mesh->textures.size();
  SetBumpMappingOn(1, 0);
  SetCartoonShadingOn(1, 0, 0);
  SetRainbowShadingOn(1, 0);
  EXPECT_EQ(errorCell, 0);
  EXPECT_EQ(os::headless::messageBoxLog().size(), 3u);
  EXPECT_EQ(object::findObject(1)->root->mesh->textures.size(), stages);
  EXPECT_FALSE(object::findObject(1)->root->mesh->effectInUse);
  SetBumpMappingOn(7, 0);  // the object checks come first
  EXPECT_EQ(errorCell, object::kObjectMissing);
  EXPECT_EQ(os::headless::messageBoxLog().size(), 3u);
}

}  // namespace
}  // namespace vexlor::testing
