// Objects changed by the commands, drawn: copies that outlive their source, and a
// textured, lit, animated box compared with the reference renderer at several frames.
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

class ObjectSceneTest : public ObjectDrawTest {
 protected:
  // The pixel a point of the world lands on through the fixture's camera.
  void screenOf(ref::Vec3 p, int& x, int& y) const {
    const ref::Matrix m = ref::multiply(ref::multiply(ref::translation(p.x, p.y, p.z), view), projection);
    const float w = m.m[3][3];
    x = int(std::lround((m.m[3][0] / w + 1) * 0.5f * kSize - 0.5f));
    y = int(std::lround((1 - m.m[3][1] / w) * 0.5f * kSize - 0.5f));
  }

  // Image n: an 8 x 8 checker of two colours, one texel each, loaded from a file as
  // programs load images (exact texels, no smaller levels); `texture` the same for the
  // reference renderer.
  void checker(int n, ref::Texture& texture) {
    namespace imf = platform::imagefile;
    imf::Image image;
    image.format = imf::PixelFormat::A8R8G8B8;
    image.width = image.height = 8;
    image.levels.push_back({8, 8, 32, std::vector<std::uint8_t>(256, 0)});
    texture.width = texture.height = 8;
    texture.levels.assign(1, {});
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t c = ((i % 8) + (i / 8)) % 2 ? 0xFFF0C040u : 0xFF4080E0u;
      std::memcpy(image.levels[0].bytes.data() + 4 * i, &c, 4);
      texture.levels[0].push_back(c);
    }
    std::string error;
    const std::string file = path("checker" + std::to_string(n) + ".png");
    ASSERT_TRUE(imf::saveFile(file, *imf::fileKindFromName(file), image, error)) << error;
    ASSERT_TRUE(image::loadImageForModule(file.c_str(), n, 1));
  }

  // Our picture against the reference's drawing of the scene.
  void expectReference(const ref::Scene& scene) {
    std::string error;
    ref::GlReference* gl = ref::GlReference::shared(error);
    ASSERT_NE(gl, nullptr) << error;  // scripts/setup installs Mesa: not a skip
    ref::Picture expected;
    ASSERT_TRUE(gl->render(scene, expected, error)) << error;
    const ref::Picture ours = picture();
    int drawn = 0;  // the object fills a good part of the picture
    for (std::uint32_t p : ours.pixels) drawn += (p & 0xFFFFFF) != 0;
    EXPECT_GT(drawn, kSize * kSize / 8);
    const ref::Comparison c = ref::compare(ours, expected);
    EXPECT_TRUE(c.agrees) << c.describe();
  }

  void clearTarget() { dev()->clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0); }
};

TEST_F(ObjectSceneTest, CopiesStillDrawWhenTheirSourceIsDeleted) {
  square(1, 0, 0x00FF00);
  CloneObject(2, 1);
  PositionObject(2, -1.5f, 0, 0);
  InstanceObject(3, 2);
  PositionObject(3, 1.5f, 0, 0);
  DeleteObject(1);
  ASSERT_EQ(errorCell, 0);
  const ObjectLink& link = GetLinkTable().object;
  link.Update();
  link.DrawOpaque();
  EXPECT_EQ(core->drawCalls, 2);
  int x, y;
  screenOf({-1.5f, 0, 0}, x, y);
  EXPECT_EQ(pixel(x, y), 0x00FF00u);
  screenOf({1.5f, 0, 0}, x, y);
  EXPECT_EQ(pixel(x, y), 0x00FF00u);
  screenOf({0, 0, 0}, x, y);
  EXPECT_EQ(pixel(x, y), 0u);  // where the source was
}

TEST_F(ObjectSceneTest, InstancesAreTintedAndSeenThroughOnTheirOwn) {
  square(1, 3, 0x0000FF);  // blue, behind all of it
  ScaleObject(1, 400, 400, 100);
  square(2, 0, 0xFFFFFFFF);  // opaque white, the shape the instances borrow
  HideObject(2);
  InstanceObject(3, 2);
  PositionObject(3, -1.2f, 0, 0);
  SetObjectDiffuse(3, 0xFFFF8000u);
  InstanceObject(4, 2);
  PositionObject(4, 1.2f, 0, 0);
  SetAlphaMappingOn(4, 50);
  ASSERT_EQ(errorCell, 0);
  const ObjectLink& link = GetLinkTable().object;
  link.Update();
  link.DrawOpaque();
  link.DrawSorted();
  int x, y;
  screenOf({-1.2f, 0, 0}, x, y);
  EXPECT_EQ(pixel(x, y), 0xFF8000u);  // white times the tint
  screenOf({1.2f, 0, 0}, x, y);
  // Half white over the blue behind it.
  const std::uint32_t p = pixel(x, y);
  EXPECT_NEAR(int(p >> 16), 128, 1);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 128, 1);
  EXPECT_NEAR(int(p & 0xFF), 255, 1);
  // The source itself, shown, is untouched by its instances' colours.
  ShowObject(2);
  DeleteObject(3);
  DeleteObject(4);
  clearTarget();
  link.DrawOpaque();
  screenOf({0, 0, 0}, x, y);
  EXPECT_EQ(pixel(x, y), 0xFFFFFFu);
  // An object's own alpha mapping, and 100 percent to switch it off.
  SetAlphaMappingOn(2, 25);
  clearTarget();
  link.DrawOpaque();
  EXPECT_NEAR(int(pixel(x, y) >> 16), 64, 1);
  EXPECT_NEAR(int(pixel(x, y) & 0xFF), 255, 1);
  SetAlphaMappingOn(2, 100);
  clearTarget();
  link.DrawOpaque();
  EXPECT_EQ(pixel(x, y), 0xFFFFFFu);
}

TEST_F(ObjectSceneTest, SecondStagesTakeTheirCoordinatesFromTheDevice) {
  useImages();
  // Six 4 x 4 images, each of one colour.
  auto color = [](int face) { return 0xFF000000u | std::uint32_t(face * 40) << 16 | 0x20u; };
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(image::makeImage(i, 4, 4));
    gpu::LockedRect rect;
    ASSERT_EQ(image::imageTexture(i)->lockRect(0, rect, nullptr, 0), gpu::kOk);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const std::uint32_t c = color(i);
        std::memcpy(static_cast<std::uint8_t*>(rect.bits) + y * rect.pitch + x * 4, &c, 4);
      }
    image::imageTexture(i)->unlockRect(0);
  }
  MakeObjectBox(1, 2, 2, 2);
  SetCubeMappingOn(1, 1, 2, 3, 4, 5, 6);
  ASSERT_EQ(errorCell, 0);
  const object::MeshTexture& stage = rootMesh(1).textures.at(1);
  ASSERT_NE(stage.cubeTexture, nullptr);
  EXPECT_EQ(stage.texCoordMode, 2);  // the reflection vector
  for (int face = 0; face < 6; ++face) {
    gpu::LockedRect rect;
    ASSERT_EQ(stage.cubeTexture->lockRect(gpu::CubeFace(face), 0, rect, nullptr, 0), gpu::kOk);
    std::uint32_t texel;
    std::memcpy(&texel, static_cast<std::uint8_t*>(rect.bits) + rect.pitch + 8, 4);
    stage.cubeTexture->unlockRect(gpu::CubeFace(face), 0);
    EXPECT_EQ(texel & 0xFFFFFF, color(face + 1) & 0xFFFFFF) << face;
  }
  SetCubeMappingOn(1, 1, 2, 3, 4, 5, 9);  // no image 9: nothing changes
  EXPECT_EQ(rootMesh(1).textures.at(1).cubeTexture, stage.cubeTexture);

  // What the device is told to make each stage's coordinates from, and how it combines.
  auto drawn = [&](gpu::TextureStageState state) {
    clearTarget();
    GetLinkTable().object.DrawOpaque();
    std::uint32_t value = 0;
    dev()->getTextureStageState(1, state, &value);
    return value;
  };
  EXPECT_EQ(drawn(gpu::TextureStageState::TexCoordIndex), gpu::kTssTciCameraSpaceReflectionVector);
  SetSphereMappingOn(1, 2);
  EXPECT_EQ(drawn(gpu::TextureStageState::TexCoordIndex), gpu::kTssTciSphereMap);
  EXPECT_EQ(drawn(gpu::TextureStageState::ColorOp), std::uint32_t(gpu::TextureOp::Modulate));
  SetLightMappingOn(1, 3);
  // The second coordinate set; the box has one, which stands in for it.
  EXPECT_EQ(drawn(gpu::TextureStageState::TexCoordIndex), 0u);
  EXPECT_EQ(drawn(gpu::TextureStageState::ColorOp), std::uint32_t(gpu::TextureOp::Add));
  EXPECT_EQ(rootMesh(1).textures.at(0).image, 0);  // stage 0 kept
}

TEST_F(ObjectSceneTest, TexturedLitAnimatedBoxMatchesTheReferenceRenderer) {
  useImages();
  ref::Texture texture;
  ASSERT_NO_FATAL_FAILURE(checker(1, texture));
  MakeObjectBox(1, 2, 2, 2);
  TextureObject(1, 1);
  PositionObject(1, 0, 0, 0.5f);
  // The box's limb turns a quarter about y over 20 frames.
  object::Object& o = *get(1);
  object::setName(o.root->name, "spin");
  o.animationSet = std::make_unique<object::AnimationSet>();
  o.animationSet->length = 20;
  o.animationSet->first = std::make_unique<object::Animation>();
  object::Animation& spin = *o.animationSet->first;
  object::setName(spin.name, "spin");
  const float half = std::sqrt(0.5f);
  spin.rotationKeys = {{0, {0, 0, 0, 1}}, {20, {0, half, 0, half}}};
  spin.frame = o.root.get();
  ASSERT_EQ(errorCell, 0);

  // The light, and the same box, light, texture and camera for the reference.
  ref::Draw draw = litDraw({1, 0.9f, 0.8f, 1}, {0.6f, -0.5f, 1}, 0xFF303030u);
  ref::Scene scene;
  scene.width = scene.height = kSize;
  scene.meshes.push_back(referenceMesh(rootMesh(1)));
  scene.textures.push_back(texture);
  ref::TextureStage& stage = draw.stages[0];
  stage.texture = 0;
  stage.colorOp = ref::TextureOp::Modulate;
  stage.colorArg1 = ref::arg::kTexture;
  stage.colorArg2 = ref::arg::kDiffuse;
  stage.alphaOp = ref::TextureOp::Modulate;
  stage.alphaArg1 = ref::arg::kTexture;
  stage.alphaArg2 = ref::arg::kDiffuse;
  stage.sampler.minFilter = stage.sampler.magFilter = ref::Filter::Linear;

  const ObjectLink& link = GetLinkTable().object;
  PlayObject(1, 0, 20);
  for (int frame : {0, 6, 15}) {
    SCOPED_TRACE(frame);
    link.Update();  // each update plays one frame on from the last
    while (ObjectFrame(1) < float(frame)) link.Update();
    ASSERT_FLOAT_EQ(ObjectFrame(1), float(frame == 0 ? 1 : frame));
    clearTarget();
    link.DrawOpaque();
    const float angle = 90.0f * ObjectFrame(1) / 20.0f * 0.017453292f;
    scene.draws.assign(1, draw);
    scene.draws[0].world = ref::multiply(ref::rotationY(angle), ref::translation(0, 0, 0.5f));
    expectReference(scene);
  }
}

}  // namespace
}  // namespace vexlor::testing
