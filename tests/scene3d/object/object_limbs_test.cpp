// Limbs: re-parenting (and the rings it must refuse), adding and removing, their own
// transforms, and the limb queries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "scene3d/object/object_ops.h"
#include "tests/scene3d/object/object_fixture.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"

namespace vexlor::testing {
namespace {

using object::Frame;

std::unique_ptr<Frame> frame(const char* name) {
  auto f = std::make_unique<Frame>();
  object::setName(f->name, name);
  return f;
}

// root, with child "A" (whose child is "B") and "C" beside "A": limbs 0 to 3 in that order.
// The root's mesh has a bone bound to "B", and "B" has an animation.
class ObjectLimbsTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    MakeObjectTriangle(9, 0, 0, 0, 1, 0, 0, 0, 1, 0);
    auto o = std::make_unique<object::Object>();
    o->root = frame("root");
    o->root->mesh = object::copyMesh(rootMesh(9));
    o->root->mesh->bones.resize(1);
    object::setName(o->root->mesh->bones[0].name, "B");
    o->root->mesh->bones[0].vertices = {0};
    o->root->mesh->bones[0].weights = {1};
    o->root->child = frame("A");
    o->root->child->child = frame("B");
    o->root->child->sibling = frame("C");
    o->animationSet = std::make_unique<object::AnimationSet>();
    o->animationSet->length = 5;
    o->animationSet->first = std::make_unique<object::Animation>();
    object::setName(o->animationSet->first->name, "B");
    o->animationSet->first->positionKeys = {{0, {0, 1, 0}, {}}};
    object::Object* stored = object::storeObject(1, std::move(o));
    ASSERT_NE(stored, nullptr);
    object::setUpObject(*stored, std::nullopt);
    DeleteObject(9);
  }

  static std::string name(int limb) {
    char* text = LimbName(nullptr, 1, limb);
    std::string s = text ? text : "";
    AllocString(&text, 0);
    return s;
  }
};

TEST_F(ObjectLimbsTest, LinkingALimbUnderItselfIsRefused) {
  struct Case {
    int parent, child, code;
  };
  const Case refused[] = {
      {2, 1, object::kLimbMissing},        // "A" under its own child
      {1, 0, object::kLimbMissing},        // the root under one of its own limbs
      {1, 1, object::kLimbNumberIllegal},  // under itself
      {0, 3, object::kLimbNumberIllegal},  // the root is no parent to link to
      {1, 7, object::kLimbMissing},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.parent << " <- " << c.child);
    errorCell = 0;
    LinkLimb(1, c.parent, c.child);
    EXPECT_EQ(errorCell, c.code);
    EXPECT_EQ(ObjectLimbCount(1), 4);
    EXPECT_EQ(name(1), "A");
  }
  errorCell = 0;
  // "A" (with "B") moves under "C", which then comes first in limb order.
  OffsetLimb(1, 3, 5, 0, 0);
  LinkLimb(1, 3, 1);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(name(1), "C");
  EXPECT_EQ(name(2), "A");
  EXPECT_EQ(name(3), "B");
  // "B" now hangs below "C"'s offset (and its animation's rise).
  EXPECT_FLOAT_EQ(LimbPositionX(1, 3), 5);
  GetLinkTable().object.Update();
  EXPECT_FLOAT_EQ(LimbPositionY(1, 3), 1);
}

TEST_F(ObjectLimbsTest, LimbsAreAddedLastAndRemovedWithWhatHangsBelowThem) {
  MakeObjectBox(9, 1, 1, 1);
  MakeMeshFromData(4, 0x002, 12, rootMesh(9).vertices.data(), 0);
  AddLimb(1, 4, 4);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(ObjectLimbCount(1), 5);
  EXPECT_EQ(name(4), "new limb");
  EXPECT_EQ(get(1)->meshCount(), 2);
  // Limb commands change that limb's mesh alone.
  ColorLimb(1, 4, 0xFFFF0000u);
  EXPECT_TRUE(get(1)->limbs[4]->mesh->usesMaterial);
  EXPECT_FLOAT_EQ(get(1)->limbs[4]->mesh->material.diffuse.r, 1);
  EXPECT_FALSE(rootMesh(1).usesMaterial);

  GetLinkTable().object.Update();  // "B" raises the vertex it holds
  ASSERT_TRUE(rootMesh(1).skinned);
  EXPECT_NE(rootMesh(1).vertices, rootMesh(1).restVertices);
  RemoveLimb(1, 1);  // "A" and "B" below it
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(ObjectLimbCount(1), 3);
  EXPECT_EQ(name(1), "C");
  EXPECT_EQ(name(2), "new limb");
  // The bone and the animation bound to "B" let go of it rather than point at freed limbs.
  EXPECT_EQ(rootMesh(1).boneFrames[0], nullptr);
  EXPECT_EQ(get(1)->animationSet->first->frame, nullptr);
  PlayObject(1);
  GetLinkTable().object.Update();
  // With no limb left to hold it, the skinned vertex rests where it was made.
  EXPECT_FALSE(rootMesh(1).skinned);
  EXPECT_EQ(rootMesh(1).vertices, rootMesh(1).restVertices);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ObjectLimbsTest, LimbTransformsPlaceTheLimbsBelow) {
  PositionObject(1, 10, 0, 0);
  RotateLimb(1, 1, 0, 90, 0);
  OffsetLimb(1, 2, 1, 0, 0);
  ScaleLimb(1, 2, 200, 100, 100);
  EXPECT_FLOAT_EQ(LimbAngleY(1, 1), 90);
  EXPECT_FLOAT_EQ(LimbOffsetX(1, 2), 1);
  EXPECT_FLOAT_EQ(LimbScaleX(1, 2), 200);
  // "B" one unit along "A"'s turned x axis (-z), from the object's place.
  EXPECT_NEAR(LimbPositionX(1, 2), 10, 1e-5f);
  EXPECT_NEAR(LimbPositionZ(1, 2), -1, 1e-5f);

  HideLimb(1, 0);
  EXPECT_EQ(LimbVisible(1, 0), 0);
  ShowLimb(1, 0);
  EXPECT_EQ(LimbVisible(1, 0), 1);
  EXPECT_EQ(LimbExist(1, 3), 1);
  EXPECT_EQ(LimbExist(1, 4), 0);
  ShowObjectBounds(1);
  EXPECT_NE(get(1)->root->boundsMesh[0], nullptr);
  HideObjectBounds(1);
  EXPECT_EQ(get(1)->root->boundsMesh[0], nullptr);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ObjectLimbsTest, ReducedMeshesComeFromTheLimbsOfTheSameName) {
  MakeObjectBox(2, 1, 1, 1);
  object::setName(get(2)->root->name, "root");
  AddLodToObject(1, 2, 1, 50);
  ASSERT_EQ(errorCell, 0);
  ASSERT_NE(get(1)->root->lodMesh[1], nullptr);
  const std::vector<std::uint8_t> box = rootMesh(2).vertices;
  EXPECT_FLOAT_EQ(get(1)->lodDistance[1], 50);
  DeleteObject(2);  // the reduced mesh is the object's own copy
  EXPECT_EQ(get(1)->root->lodMesh[1]->vertices, box);
}

}  // namespace
}  // namespace vexlor::testing
