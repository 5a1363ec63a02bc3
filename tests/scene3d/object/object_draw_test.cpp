// The object manager drawing on a device of our own (object_draw_fixture.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "image/image_module.h"
#include "platform/imagefile/image_file.h"
#include "support/gl_reference.h"
#include "support/image_compare.h"
#include "tests/scene3d/object/object_draw_fixture.h"

namespace vexlor::testing {
namespace {

namespace gpu = platform::gpu;
namespace ref = reference;

TEST_F(ObjectDrawTest, GhostsDrawAfterTheSolidOnesFarthestFirst) {
  // Made nearest first, so creation order would draw them the wrong way round.
  square(1, -1, 0xFF0000);  // ghost, nearest
  square(2, 1, 0x00FF00);   // ghost, behind it
  square(3, 3, 0x0000FF);   // solid, at the back
  ghost(1);
  ghost(2);
  const ObjectLink& link = GetLinkTable().object;
  link.Update();

  link.DrawOpaque();
  EXPECT_EQ(pixel(32, 32), 0x0000FFu);  // the solid square alone
  EXPECT_EQ(core->drawCalls, 1);
  EXPECT_EQ(core->polygonsDrawn, 2);

  link.DrawSorted();
  // The far ghost adds green to the blue; the near one, drawn after it, adds red on top.
  // Nearest first, the far ghost would fail the depth test where the near one was drawn.
  EXPECT_EQ(pixel(32, 32), 0xFFFFFFu);
  EXPECT_EQ(core->drawCalls, 3);
  EXPECT_EQ(core->polygonsDrawn, 6);
  EXPECT_EQ(core->objectCounters[0], 3);
  EXPECT_EQ(core->objectCounters[1], 3);
}

TEST_F(ObjectDrawTest, CameraMaskAndVisibilityLeaveObjectsOut) {
  square(1, 0, 0xFF0000);
  square(2, 1, 0x00FF00);
  get(1)->cameraMask = ~1u;  // not for camera 0
  const ObjectLink& link = GetLinkTable().object;
  link.DrawOpaque();
  EXPECT_EQ(pixel(32, 32), 0x00FF00u);
  core->renderingCamera = 1;
  get(2)->visible = false;
  link.DrawOpaque();
  EXPECT_EQ(pixel(32, 32), 0xFF0000u);
}

TEST_F(ObjectDrawTest, RenderStatesAreSetOnlyWhenTheyChange) {
  square(1, 0, 0xFF0000);
  object::Manager& manager = object::objectState().manager;
  const ObjectLink& link = GetLinkTable().object;
  // The count runs on over the tests of one process: only what these draws add counts.
  const std::uint64_t before = manager.stateChanges();
  link.DrawOpaque();
  const std::uint64_t one = manager.stateChanges() - before;
  EXPECT_GT(one, 0u);
  // A second mesh of the same flags costs no further render state; one that differs in a
  // single flag costs exactly that state.
  square(2, 1, 0x00FF00);
  link.DrawOpaque();
  EXPECT_EQ(manager.stateChanges() - before - one, one);  // each pass starts from nothing known
  const std::uint64_t two = manager.stateChanges();
  rootMesh(2).wireframe = true;
  link.DrawOpaque();
  EXPECT_EQ(manager.stateChanges() - two, one + 1);
}

TEST_F(ObjectDrawTest, TexturesComeFromTheModelsFolderAndGoWithTheirImage) {
  useImages();
  namespace imf = platform::imagefile;
  imf::Image red;
  red.format = imf::PixelFormat::A8R8G8B8;
  red.width = red.height = 4;
  red.levels.push_back({4, 4, 16, std::vector<std::uint8_t>(64, 0)});
  for (int i = 0; i < 16; ++i) std::memcpy(red.levels[0].bytes.data() + 4 * i, "\x00\x00\xFF\xFF", 4);
  std::string error;
  ASSERT_TRUE(imf::saveFile(path("red.png"), *imf::fileKindFromName("red.png"), red, error)) << error;

  MakeObjectBox(1, 2, 2, 2);
  object::setName(rootMesh(1).textures[0].fileName, "red.png");
  SaveObject(path("square.vxo").c_str(), 1);
  DeleteObject(1);
  LoadObject(path("square.vxo").c_str(), 1);
  ASSERT_EQ(errorCell, 0);
  object::MeshTexture& t = rootMesh(1).textures[0];
  ASSERT_NE(t.texture, nullptr);
  rootMesh(1).lighting = false;
  const ObjectLink& link = GetLinkTable().object;
  link.DrawOpaque();
  EXPECT_EQ(pixel(32, 32), 0xFF0000u);  // the white box, modulated by the red texture

  image::removeImage(t.image);
  EXPECT_EQ(t.texture, nullptr);
  EXPECT_EQ(t.image, 0);
  link.DrawOpaque();
  EXPECT_EQ(pixel(32, 32), 0xFFFFFFu);  // as if it never had one
}

TEST_F(ObjectDrawTest, LitSphereMatchesTheReferenceRenderer) {
  MakeObjectSphere(1, 3, 12, 16);
  ASSERT_EQ(errorCell, 0);
  object::Object& o = *get(1);
  o.position = {0.25f, -0.25f, 0.5f};
  o.rotation = {0, 30, 0};
  o.moved = true;
  // The light, and the same sphere, placement, light and camera drawn by GL.
  ref::Draw draw = litDraw({1, 0.75f, 0.5f, 1}, {0.5f, -0.5f, 1}, 0xFF302010u);
  const ObjectLink& link = GetLinkTable().object;
  link.Update();
  link.DrawOpaque();
  ASSERT_EQ(core->drawCalls, 1);

  const object::Mesh& m = rootMesh(1);
  ref::Scene scene;
  scene.width = scene.height = kSize;
  scene.meshes.push_back(referenceMesh(m));
  draw.primitive = ref::Primitive::TriangleStrip;
  draw.world = ref::multiply(ref::rotationY(30 * 0.017453292f), ref::translation(0.25f, -0.25f, 0.5f));
  scene.draws.push_back(draw);

  std::string error;
  ref::GlReference* gl = ref::GlReference::shared(error);
  ASSERT_NE(gl, nullptr) << error;  // scripts/setup installs Mesa: not a skip
  ref::Picture expected;
  ASSERT_TRUE(gl->render(scene, expected, error)) << error;
  const ref::Picture ours = picture();
  // The sphere covers a good part of the picture, lit on one side.
  int lit = 0;
  for (std::uint32_t p : ours.pixels) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, kSize * kSize / 8);
  const ref::Comparison c = ref::compare(ours, expected);
  EXPECT_TRUE(c.agrees) << c.describe();
}

}  // namespace
}  // namespace vexlor::testing
