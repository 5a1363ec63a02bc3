// Playing animations: the frame reached, keys sampled between frames, skinning by two
// bones, and clones that share their source's keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "scene3d/maths/quaternion.h"
#include "tests/scene3d/object/object_fixture.h"
#include "vexlor/object.h"

namespace vexlor::testing {
namespace {

using maths3d::Vec3;
using object::Animation;
using object::Frame;
using object::Mesh;

// A triangle on a root limb, skinned by two limbs "a" and "b" below it: vertex 0 by "a",
// vertex 1 by "b", vertex 2 half by each. Over frames 0 to 10 "a" turns a quarter about z
// (rotation keys) and "b" rises 5 units (matrix keys, half a unit per frame).
std::unique_ptr<object::Object> rig() {
  auto o = std::make_unique<object::Object>();
  o->root = std::make_unique<Frame>();
  object::setName(o->root->name, "root");
  auto mesh = std::make_unique<Mesh>();
  mesh->fvf = 0x012;  // position, normal
  mesh->vertexSize = 24;
  mesh->vertexCount = 3;
  mesh->drawPrimitiveCount = 1;
  const float v[3][6] = {{0, 0, 0, 0, 0, -1}, {1, 0, 0, 0, 0, -1}, {0, 1, 0, 0, 0, -1}};
  mesh->vertices.resize(sizeof v);
  std::memcpy(mesh->vertices.data(), v, sizeof v);
  mesh->bones.resize(2);
  object::setName(mesh->bones[0].name, "a");
  mesh->bones[0].vertices = {0, 2};
  mesh->bones[0].weights = {1, 0.5f};
  object::setName(mesh->bones[1].name, "b");
  mesh->bones[1].vertices = {1, 2};
  mesh->bones[1].weights = {1, 0.5f};
  o->root->mesh = std::move(mesh);
  o->root->child = std::make_unique<Frame>();
  object::setName(o->root->child->name, "a");
  o->root->child->sibling = std::make_unique<Frame>();
  object::setName(o->root->child->sibling->name, "b");

  o->animationSet = std::make_unique<object::AnimationSet>();
  o->animationSet->length = 10;
  auto a = std::make_unique<Animation>();
  object::setName(a->name, "a");
  const float half = std::sqrt(0.5f);
  a->rotationKeys = {{0, {0, 0, 0, 1}}, {10, {0, 0, half, half}}};
  auto b = std::make_unique<Animation>();
  object::setName(b->name, "b");
  b->matrixKeys.resize(2);
  b->matrixKeys[0].time = 0;
  b->matrixKeys[0].change.m[3][1] = 0.5f;
  b->matrixKeys[1].time = 10;
  b->matrixKeys[1].matrix.m[3][1] = 5;
  a->next = std::move(b);
  o->animationSet->first = std::move(a);
  return o;
}

class ObjectAnimationTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    object::Object* o = object::storeObject(1, rig());
    ASSERT_NE(o, nullptr);
    object::setUpObject(*o, std::nullopt);
  }

  static void update(int times = 1) {
    for (int i = 0; i < times; ++i) GetLinkTable().object.Update();
  }

  static Vec3 vertex(int object, int i) {
    Vec3 p;
    std::memcpy(&p, rootMesh(object).vertices.data() + i * 24, sizeof p);
    return p;
  }

  static const Frame& limb(int object, int i) { return *get(object)->limbs[std::size_t(i)]; }
};

TEST_F(ObjectAnimationTest, PlaybackReachesTheFrameItsSpeedGives) {
  struct Case {
    const char* what;
    std::function<void()> start;
    int updates;
    float frame;
    int playing;
  };
  const Case cases[] = {
      {"play", [] { PlayObject(1); }, 4, 4, 1},
      {"play at half speed", [] { SetObjectSpeed(1, 50); PlayObject(1); }, 4, 2, 1},
      {"play stops at the end", [] { PlayObject(1); }, 12, 10, 0},
      {"play a stretch", [] { PlayObject(1, 2, 5); }, 2, 4, 1},
      {"loop comes round", [] { LoopObject(1); }, 12, 1, 1},
      {"loop a stretch", [] { LoopObject(1, 3, 5); }, 3, 3, 1},
      {"stop", [] { PlayObject(1); StopObject(1); }, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetObjectSpeed(1, 100);
    SetObjectFrame(1, 0);
    PlayObject(1, 0, 10);
    StopObject(1);
    c.start();
    update(c.updates);
    EXPECT_FLOAT_EQ(ObjectFrame(1), c.frame);
    EXPECT_EQ(ObjectPlaying(1), c.playing);
  }
  EXPECT_EQ(TotalObjectFrames(1), 10);
  // Looping between two frames from outside them starts at the first.
  SetObjectFrame(1, 25);
  LoopObject(1, 10, 20);
  EXPECT_FLOAT_EQ(ObjectFrame(1), 10);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ObjectAnimationTest, KeysAreSampledBetweenFrames) {
  SetObjectFrame(1, 4);
  update();
  // Matrix keys: the key plus its change per frame; rotation keys: turned part way.
  EXPECT_NEAR(limb(1, 2).local.m[3][1], 2.0f, 1e-5f);
  const float c = std::cos(36 * 0.017453292f), s = std::sin(36 * 0.017453292f);
  EXPECT_NEAR(limb(1, 1).local.m[0][0], c, 1e-5f);
  EXPECT_NEAR(limb(1, 1).local.m[0][1], s, 1e-5f);

  // Stopped with an interpolation below 100 percent, a new frame is reached in steps.
  SetObjectInterpolation(1, 50);
  SetObjectFrame(1, 8);
  update();
  EXPECT_FLOAT_EQ(ObjectFrame(1), 6);
  EXPECT_NEAR(limb(1, 2).local.m[3][1], 3.0f, 1e-5f);
  update();
  EXPECT_FLOAT_EQ(ObjectFrame(1), 8);
  SetObjectFrame(1, 0);
  SetObjectInterpolation(1, 100);  // ends the step at once
  EXPECT_FLOAT_EQ(ObjectFrame(1), 0);
}

TEST_F(ObjectAnimationTest, TwoBonesSkinTheVerticesTheyHold) {
  SetObjectFrame(1, 10);
  update();
  // "a" turned a quarter about z, "b" raised by 5; the shared vertex goes half way.
  expectNear(vertex(1, 0), {0, 0, 0});
  expectNear(vertex(1, 1), {1, 5, 0});
  expectNear(vertex(1, 2), {-0.5f, 3, 0});
  // The rest copy is what the next frame starts from.
  SetObjectFrame(1, 0);
  update();
  expectNear(vertex(1, 1), {1, 0, 0});
  expectNear(vertex(1, 2), {0, 1, 0});
  EXPECT_TRUE(rootMesh(1).skinned);
}

TEST_F(ObjectAnimationTest, SharedKeysOutliveTheirSource) {
  CloneObject(2, 1, 1);
  CloneObject(3, 1);
  ASSERT_EQ(errorCell, 0);
  const Animation& shared = *get(2)->animationSet->first->next;
  EXPECT_TRUE(shared.matrixKeys.empty());
  ASSERT_NE(shared.shared, nullptr);
  EXPECT_EQ(get(3)->animationSet->first->next->matrixKeys.size(), 2u);  // its own copy
  DeleteObject(1);
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    SetObjectFrame(n, 10);
    update();
    expectNear(vertex(n, 1), {1, 5, 0});
  }
  // A clone of the sharing clone plays the same keys.
  CloneObject(4, 2, 1);
  DeleteObject(2);
  // A clone of it that does not share gets keys of its own.
  CloneObject(5, 4);
  EXPECT_EQ(get(5)->animationSet->first->next->matrixKeys.size(), 2u);
  for (int n : {4, 5}) {
    SCOPED_TRACE(n);
    SetObjectFrame(n, 4);
    update();
    EXPECT_NEAR(limb(n, 2).local.m[3][1], 2.0f, 1e-5f);
  }
  EXPECT_EQ(errorCell, 0);
}

}  // namespace
}  // namespace vexlor::testing
