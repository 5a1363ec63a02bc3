// Placing, turning and attaching objects, the flag commands, and the codes every object
// command raises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "scene3d/maths/maths3d.h"
#include "scene3d/object/object_ops.h"
#include "tests/scene3d/object/object_fixture.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"

namespace vexlor::testing {
namespace {

using maths3d::Vec3;

class ObjectPlacementTest : public ObjectTest {
 protected:
  // Where the object's world matrix takes a point of its own space, after an update.
  Vec3 worldOf(int n, Vec3 p) {
    GetLinkTable().object.Update();
    return maths3d::transformCoord(p, get(n)->world);
  }
};

TEST_F(ObjectPlacementTest, WorldMatricesTakePointsWhereWorkedOut) {
  struct Case {
    const char* what;
    std::function<void()> place;
    Vec3 point, expected;
  };
  const Case cases[] = {
      {"position", [] { PositionObject(1, 1, 2, 3); }, {1, 0, 0}, {2, 2, 3}},
      // Scaled first, then turned a quarter about y (+x goes to -z), then moved.
      {"scale, rotate, position",
       [] {
         ScaleObject(1, 200, 100, 50);
         YRotateObject(1, 90);
         PositionObject(1, 1, 2, 3);
       },
       {1, 0, 0}, {1, 2, 1}},
      // x then y then z by default; z, y, x when asked: two different quarter turns.
      {"rotate xyz", [] { RotateObject(1, 90, 90, 0); }, {0, 1, 0}, {1, 0, 0}},
      {"rotate zyx",
       [] {
         SetObjectRotationZYX(1);
         RotateObject(1, 90, 90, 0);
       },
       {0, 1, 0}, {0, 0, 1}},
      // Turns act about the object's own axes: a quarter turn left then a quarter pitch up
      // leaves the nose pointing up, where turning about the world's axes would not.
      {"turn then pitch",
       [] {
         TurnObjectLeft(1, 90);
         PitchObjectUp(1, 90);
       },
       {0, 0, 1}, {0, 1, 0}},
      {"roll", [] { RollObjectLeft(1, 90); }, {1, 0, 0}, {0, 1, 0}},
      // The pivot keeps the turn it fixed; later angles add to it.
      {"fixed pivot",
       [] {
         YRotateObject(1, 90);
         FixObjectPivot(1);
         YRotateObject(1, 90);
       },
       {1, 0, 0}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeObjectBox(1, 1, 1, 1);
    c.place();
    expectNear(worldOf(1, c.point), c.expected);
    EXPECT_EQ(errorCell, 0);
    DeleteObject(1);
  }
}

TEST_F(ObjectPlacementTest, TurnsKeepAnglesAndVectorsInStep) {
  MakeObjectBox(1, 1, 1, 1);
  TurnObjectLeft(1, 90);
  EXPECT_NEAR(ObjectAngleY(1), -90, 1e-3f);
  expectNear(get(1)->look, {-1, 0, 0});
  MoveObject(1, 2);  // along the look vector
  EXPECT_NEAR(ObjectPositionX(1), -2, 1e-4f);
  MoveObjectUp(1, 3);
  EXPECT_NEAR(ObjectPositionY(1), 3, 1e-4f);
  // Angles set directly leave free rotation: the matrix kept from the turn is not used.
  RotateObject(1, 0, 0, 0);
  expectNear(worldOf(1, {0, 0, 1}), {-2, 3, 1});
  PointObject(1, -2, 3, -5);  // straight behind
  EXPECT_NEAR(ObjectAngleY(1), 180, 1e-3f);
}

TEST_F(ObjectPlacementTest, AttachedObjectsFollowTheirLimb) {
  MakeObjectBox(1, 1, 1, 1);
  MakeObjectBox(2, 1, 1, 1);
  PositionObject(1, 10, 0, 0);
  YRotateObject(1, 90);
  PositionObject(2, 1, 0, 0);

  AttachObjectToLimb(2, 1, 0);  // follows place and turn: +x turned to -z
  EXPECT_NEAR(ObjectPositionX(2), 10, 1e-4f);
  EXPECT_NEAR(ObjectPositionZ(2), -1, 1e-4f);
  AttachObjectToLimb(2, 1, 0, 1);  // the place only
  EXPECT_NEAR(ObjectPositionX(2), 11, 1e-4f);
  EXPECT_NEAR(ObjectPositionZ(2), 0, 1e-4f);
  PositionObject(1, 20, 0, 0);  // the target moves: the follower with it
  EXPECT_NEAR(ObjectPositionX(2), 21, 1e-4f);
  AttachObjectToLimb(2, 1, 0, 2);  // own position cleared
  EXPECT_NEAR(ObjectPositionX(2), 20, 1e-4f);

  // A ring of attachments has no place to start from.
  AttachObjectToLimb(1, 2, 0);
  EXPECT_EQ(errorCell, object::kLimbMissing);
  errorCell = 0;
  AttachObjectToLimb(1, 1, 0);
  EXPECT_EQ(errorCell, object::kLimbMissing);
  errorCell = 0;

  DetachObject(2);  // stays where the limb had it
  PositionObject(1, 0, 0, 0);
  EXPECT_NEAR(ObjectPositionX(2), 20, 1e-4f);
  // A target that goes leaves the follower where it was.
  AttachObjectToLimb(2, 1, 0, 2);
  DeleteObject(1);
  GetLinkTable().object.Update();
  EXPECT_FALSE(get(2)->attached);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ObjectPlacementTest, FlagsReachTheMeshesAndTheSortedPass) {
  MakeObjectBox(1, 2, 2, 2);
  object::Object& o = *get(1);
  ScaleObject(1, 200, 100, 50);
  EXPECT_FLOAT_EQ(o.scaledRadius, 2 * o.radius);

  SetObjectTransparency(1, 5);
  EXPECT_TRUE(o.water && o.transparent && o.sortedPass && rootMesh(1).transparency);
  SetObjectTransparency(1, 4);
  EXPECT_FALSE(o.water || o.transparent || o.sortedPass);
  EXPECT_EQ(rootMesh(1).alphaTestMode, 207);
  GhostObjectOn(1, 0);
  EXPECT_TRUE(o.sortedPass && rootMesh(1).ghost);
  EXPECT_EQ(rootMesh(1).ghostMode, 0);
  GhostObjectOff(1);
  EXPECT_FALSE(o.sortedPass);
  LockObjectOn(1);
  EXPECT_TRUE(o.sortedPass);
  LockObjectOff(1);

  SetObjectCull(1, 0);
  EXPECT_FALSE(rootMesh(1).culling);
  SetObjectCull(1, 2);
  EXPECT_TRUE(rootMesh(1).culling);
  EXPECT_EQ(rootMesh(1).cullDirection, 2);

  EnableObjectZBias(1, 1.5f, 0.25f);
  EXPECT_TRUE(rootMesh(1).zBiasOn);
  EXPECT_FLOAT_EQ(rootMesh(1).zBiasDepth, 0.25f);
  ColorObject(1, 0x80FF0000u);
  EXPECT_TRUE(rootMesh(1).usesMaterial);
  EXPECT_FLOAT_EQ(rootMesh(1).material.diffuse.r, 1.0f);
  EXPECT_NEAR(rootMesh(1).material.diffuse.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(rootMesh(1).textures.size(), 1u);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ObjectPlacementTest, TextureCoordinatesScrollAndScaleInTheRestCopyToo) {
  MakeObjectPlane(1, 2, 2);
  object::Mesh& m = rootMesh(1);
  const int at = object::fvfTexCoordOffset(m.fvf, 0);
  ASSERT_GE(at, 0);
  float before[2];
  std::memcpy(before, m.vertices.data() + at, 8);
  ScaleObjectTexture(1, 2, 4);
  ScrollObjectTexture(1, 0.5f, -1);
  for (const auto* data : {&m.vertices, &m.restVertices}) {
    float uv[2];
    std::memcpy(uv, data->data() + at, 8);
    EXPECT_FLOAT_EQ(uv[0], before[0] * 2 + 0.5f);
    EXPECT_FLOAT_EQ(uv[1], before[1] * 4 - 1);
  }
  // A stage the vertices have no coordinates for changes nothing.
  ScrollObjectTexture(1, 3, 1, 1);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ObjectPlacementTest, NormalsAreRemadeFromTheFaces) {
  MakeObjectBox(1, 2, 2, 2);
  object::Mesh& m = rootMesh(1);
  const std::vector<std::uint8_t> made = m.vertices;
  const int normal = object::fvfNormalOffset(m.fvf);
  // Spoil the normals; recomputing gives the box's flat faces back.
  for (int i = 0; i < m.vertexCount; ++i) std::memset(m.vertices.data() + i * m.vertexSize + normal, 0, 12);
  SetObjectNormals(1);
  for (int i = 0; i < m.vertexCount; ++i) {
    Vec3 a, b;
    std::memcpy(&a, made.data() + i * m.vertexSize + normal, 12);
    std::memcpy(&b, m.vertices.data() + i * m.vertexSize + normal, 12);
    expectNear(b, a);
  }
  // Fully smoothed, a corner's three faces share one normal, out along the diagonal.
  SetObjectSmoothing(1, 100);
  Vec3 n;
  std::memcpy(&n, m.vertices.data() + normal, 12);
  const float third = 1 / std::sqrt(3.0f);
  EXPECT_NEAR(std::fabs(n.x), third, 1e-4f);
  EXPECT_NEAR(std::fabs(n.y), third, 1e-4f);
  EXPECT_NEAR(std::fabs(n.z), third, 1e-4f);
}

// The number checks, in their order, for commands of each kind.
TEST_F(ObjectPlacementTest, CommandsRaiseTheirCodesInOrder) {
  MakeObjectBox(1, 1, 1, 1);
  MakeMeshFromData(1, 0x002, 12, nullptr, 0);
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  };
  const Case cases[] = {
      {"number 0", [] { PositionObject(0, 1, 1, 1); }, object::kObjectNumberIllegal},
      {"number too large", [] { SetObjectWireframe(22000001, 1); }, object::kObjectNumberIllegal},
      {"missing object", [] { ScaleObject(5, 1, 1, 1); }, object::kObjectMissing},
      {"missing object, flags", [] { ColorObject(5, 0); }, object::kObjectMissing},
      {"clone onto a taken number", [] { CloneObject(1, 1); }, object::kObjectExists},
      {"clone of nothing", [] { CloneObject(2, 5); }, object::kObjectMissing},
      {"limb number too large", [] { HideLimb(1, 22000001); }, object::kLimbNumberIllegal},
      {"missing limb", [] { OffsetLimb(1, 3, 0, 0, 0); }, object::kLimbMissing},
      {"attach to a missing limb", [] { AttachObjectToLimb(1, 1, 4); }, object::kLimbMissing},
      {"limb not next", [] { AddLimb(1, 5, 1); }, object::kLimbNotNext},
      {"limb of a mesh number 0", [] { AddLimb(1, 1, 0); }, object::kMeshNumberIllegal},
      {"limb of a missing mesh", [] { AddLimb(1, 1, 9); }, object::kMeshMissing},
      {"remove limb 0", [] { RemoveLimb(1, 0); }, object::kLimbNumberIllegal},
      {"effect number too large", [] { SetObjectEffect(1, 65536); }, object::kEffectNumberIllegal},
      {"effect not loaded", [] { SetObjectEffect(1, 3); }, object::kEffectMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errorCell = 0;
    c.call();
    EXPECT_EQ(errorCell, c.code);
  }
}

TEST_F(ObjectPlacementTest, InstancesArePlacedButOtherwiseLeftAlone) {
  MakeObjectBox(1, 1, 1, 1);
  InstanceObject(2, 1);
  PositionObject(2, 4, 5, 6);
  EXPECT_FLOAT_EQ(get(2)->position.x, 4);
  SetObjectWireframe(2, 1);  // not for instances: nothing, and no error
  EXPECT_FALSE(rootMesh(1).wireframe);
  HideLimb(2, 0);
  EXPECT_EQ(get(2)->limbVisible[0], 1);
  object::objectState().admitInstances = true;
  HideLimb(2, 0);  // the instance's own flag for its source's limb
  EXPECT_EQ(get(2)->limbVisible[0], 0);
  EXPECT_TRUE(rootMesh(1).visible);
  HideObject(2);
  EXPECT_FALSE(get(2)->visible);
  EXPECT_EQ(errorCell, 0);
}

}  // namespace
}  // namespace vexlor::testing
