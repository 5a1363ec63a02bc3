// Model files of other programs loaded as objects: each format family through LoadObject,
// an X file in full (frames, material, texture beside it, bones, animation), vertex
// animation, embedded skins, saving as VXO, and files that must be refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_module.h"
#include "platform/imagefile/image_file.h"
#include "scene3d/object/vertex_keyframes.h"
#include "scene3d/object/vxo.h"
#include "tests/platform/modelfile/model_files.h"
#include "tests/scene3d/object/object_fixture.h"
#include "tests/support/test_device.h"
#include "vexlor/object.h"

namespace vexlor::testing {
namespace {

namespace mt = platform::modelfile::test;
using object::Mat4;
using object::Vec3;

// Objects with a device and the image module wired as start-up wires them, so textures
// load as images.
class ModelConvertTest : public ObjectTest {
 protected:
  void SetUp() override {
    device.create(16, 16);
    if (HasFatalFailure()) return;
    CoreData* core = device.install();
    ObjectTest::SetUp();
    fillImageLink(images);
    images.life.Constructor(0, 0, 0, 0);
    images.life.SetErrorHandler(&errorCell);
    images.life.PassCoreData(core);
  }

  void TearDown() override {
    ObjectTest::TearDown();
    if (images.life.Destructor) images.life.Destructor();
    device.release();
  }

  std::string write(const std::string& name, const mt::Bytes& bytes) {
    mt::writeFile(path(name), bytes);
    return path(name);
  }

  // A 2 x 2 PNG image beside the models.
  void writeImage(const std::string& name) {
    namespace imf = platform::imagefile;
    imf::Image image;
    image.format = imf::PixelFormat::A8R8G8B8;
    image.width = image.height = 2;
    image.levels.push_back({2, 2, 8, std::vector<std::uint8_t>(16, 0xFF)});
    std::string error;
    ASSERT_TRUE(imf::saveFile(path(name), *imf::fileKindFromName(name), image, error)) << error;
  }

  // One update of the object manager, as the frame cycle runs it.
  static void update() { GetLinkTable().object.Update(); }

  // A vertex's position as loaded, before any animation.
  static Vec3 restPosition(const object::Mesh& m, int i) {
    Vec3 p;
    std::memcpy(&p, m.restVertices.data() + std::size_t(i) * std::size_t(m.vertexSize), sizeof p);
    return p;
  }
  static Vec3 normalAt(const object::Mesh& m, int i) {
    Vec3 n;
    std::memcpy(&n, m.vertices.data() + std::size_t(i) * std::size_t(m.vertexSize) + 12, sizeof n);
    return n;
  }

  TestDevice device;
  ImageLink images{};
};

void expectMatrix(const Mat4& actual, const float (&expected)[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i / 4][i % 4], expected[i], 1e-5f) << "element " << i;
}

std::vector<std::string> limbNames(const object::Object& o) {
  std::vector<std::string> names;
  for (const object::Frame* f : o.limbs) names.push_back(f->name.data());
  return names;
}

// Every format family arrives with its frame tree and the vertex format of what it has
// (positions, normals and one texture set in these files).
TEST_F(ModelConvertTest, EveryFormatLoadsItsLimbsAndMeshes) {
  const mt::QuakeModel quad = mt::twoFrameQuad();
  write("crate.mtl", mt::bytesOf(mt::mtlText()));
  const struct {
    const char* file;
    mt::Bytes bytes;
    std::vector<std::string> limbs;
    int meshLimb, vertices, indices, materials;  // materials: 0 one for the mesh, else runs
  } cases[] = {
      {"walker.x", mt::bytesOf(mt::xText()), {"Root", "Body"}, 1, 4, 6, 0},
      {"box.3ds", mt::threeDsFile(), {"<3DSRoot>", "Box"}, 1, 3, 3, 0},
      {"quad.md2", mt::md2File(quad), {""}, 0, 4, 6, 0},
      {"quad.md3", mt::md3File(quad), {"<MD3Root>"}, 0, 4, 6, 0},
      {"quad.mdl", mt::mdlFile(quad), {""}, 0, 4, 6, 0},
      {"tank.gltf", mt::bytesOf(mt::gltfText()), {"Hull", "Turret"}, 1, 3, 3, 0},
      {"crate.obj", mt::bytesOf(mt::objText()), {"crate.obj", "Crate"}, 1, 6, 6, 2},
  };
  int number = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    errorCell = 0;
    LoadObject(write(c.file, c.bytes).c_str(), number);
    ASSERT_EQ(errorCell, 0);
    const object::Object& o = *get(number++);
    EXPECT_EQ(limbNames(o), c.limbs);
    ASSERT_EQ(o.meshCount(), 1);
    const object::Mesh& m = *o.limbs[std::size_t(c.meshLimb)]->mesh;
    EXPECT_EQ(m.vertexCount, c.vertices);
    EXPECT_EQ(m.indexCount, c.indices);
    EXPECT_EQ(m.fvf, 0x112u);  // position, normal, one pair of texture coordinates
    EXPECT_EQ(m.vertexSize, 32);
    EXPECT_EQ(m.vertices.size(), std::size_t(c.vertices) * 32);
    EXPECT_EQ(m.drawPrimitiveCount, c.indices / 3);
    EXPECT_TRUE(m.usesMaterial);
    EXPECT_EQ(m.subMaterialMode, c.materials > 1);
    EXPECT_EQ(int(m.multiMaterials.size()), c.materials);
  }
  // The OBJ's two materials draw their own runs with their own colours and textures.
  const object::Mesh& crate = *get(7)->limbs[1]->mesh;
  EXPECT_STREQ(crate.multiMaterials[0].name.data(), "wood.png");
  EXPECT_EQ(crate.multiMaterials[0].material.diffuse, (platform::gpu::ColorValue{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(crate.multiMaterials[1].material.diffuse, (platform::gpu::ColorValue{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(crate.multiMaterials[1].startIndex, 3);
  EXPECT_EQ(crate.multiMaterials[1].primitiveCount, 1);
}

TEST_F(ModelConvertTest, XFileArrivesWithMaterialTextureBonesAndAnimation) {
  writeImage("skin.png");
  LoadObject(write("walker.x", mt::bytesOf(mt::xText())).c_str(), 1);
  ASSERT_EQ(errorCell, 0);
  object::Object& o = *get(1);
  const object::Frame& body = *o.limbs[1];
  expectMatrix(body.baseTransform, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1});
  const object::Mesh& m = *body.mesh;

  EXPECT_EQ(m.material.diffuse, (platform::gpu::ColorValue{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(m.material.specular, (platform::gpu::ColorValue{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(m.material.emissive, (platform::gpu::ColorValue{0, 0, 0.25f, 1}));
  EXPECT_EQ(m.material.power, 8);
  // The texture the file names, loaded from beside the model.
  ASSERT_EQ(m.textures.size(), 1u);
  EXPECT_STREQ(m.textures[0].fileName.data(), "skin.png");
  EXPECT_NE(m.textures[0].image, 0);
  EXPECT_NE(m.textures[0].texture, nullptr);

  ASSERT_EQ(m.bones.size(), 1u);
  EXPECT_STREQ(m.bones[0].name.data(), "Body");
  EXPECT_EQ(m.bones[0].weights, (std::vector<float>{0.5f, 1.0f}));
  ASSERT_EQ(m.bones[0].vertices.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    const Vec3 p = object::vertexPosition(m, int(m.bones[0].vertices[std::size_t(k)]));
    EXPECT_EQ(p.x, 0);  // the file's vertices 0 and 1
    EXPECT_EQ(p.y, float(k));
  }
  expectMatrix(m.bones[0].offset, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1});
  EXPECT_EQ(m.boneFrames[0], &body);

  ASSERT_TRUE(o.animationSet);
  EXPECT_STREQ(o.animationSet->name.data(), "Walk");
  EXPECT_EQ(o.animationSet->length, 10);
  const object::Animation& a = *o.animationSet->first;
  EXPECT_STREQ(a.name.data(), "Body");
  EXPECT_EQ(a.frame, &body);
  EXPECT_EQ(a.positionKeys.size(), 2u);
  EXPECT_EQ(a.rotationKeys.size(), 2u);
  EXPECT_EQ(a.next, nullptr);

  // Halfway between the keys: an eighth of a turn about -y, moved from z 3 to 3.5, under
  // Root's move of 5 along z.
  o.currentFrame = 5;
  o.frameChanged = true;
  update();
  const float c = std::sqrt(0.5f);
  expectMatrix(body.combined, {c, 0, c, 0, 0, 1, 0, 0, -c, 0, c, 0, 1, 2, 8.5f, 1});
}

// MD2, MD3 and MDL keep every keyframe; the vertices follow the object's frame between
// them, positions and normals.
TEST_F(ModelConvertTest, VertexAnimatedModelsBlendTheirKeyframes) {
  mt::QuakeModel quad = mt::twoFrameQuad();
  quad.normal = 0;  // the same normal everywhere
  for (const auto& [file, bytes] : {std::pair{"quad.md2", mt::md2File(quad)}, std::pair{"quad.md3", mt::md3File(quad)},
                                    std::pair{"quad.mdl", mt::mdlFile(quad)}}) {
    SCOPED_TRACE(file);
    errorCell = 0;
    LoadObject(write(file, bytes).c_str(), 1);
    ASSERT_EQ(errorCell, 0);
    object::Object& o = *get(1);
    object::Mesh& m = *o.meshes[0];
    ASSERT_TRUE(m.keyframes);
    EXPECT_EQ(m.keyframes->count(), 2);
    const Vec3 normal0 = normalAt(m, 0);
    // Keyframe 1 is keyframe 0 raised by 10 in the file, which is -10 along z in the mesh
    // (the root frame stands it up).
    for (const float frame : {0.5f, 1.0f, 0.0f}) {
      o.currentFrame = frame;
      o.frameChanged = true;
      o.changed = false;
      update();
      EXPECT_TRUE(o.changed);  // the buffers take the new pose
      for (int i = 0; i < m.vertexCount; ++i) {
        const Vec3 p = object::vertexPosition(m, i);
        const Vec3 rest = restPosition(m, i);
        EXPECT_EQ(p.x, rest.x);
        EXPECT_EQ(p.y, rest.y);
        EXPECT_FLOAT_EQ(p.z, rest.z - 10 * frame) << "vertex " << i << " at frame " << frame;
        const Vec3 n = normalAt(m, i);
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
        EXPECT_NEAR(n.x, normal0.x, 1e-5f);
      }
    }
    DeleteObject(1);
  }
}

// The play commands drive a vertex-animated model: its frames end at its last keyframe, and
// playing at half a frame per update reaches it on the second update and stops there.
TEST_F(ModelConvertTest, PlayingAnMd2ReachesItsLastKeyframe) {
  mt::QuakeModel quad = mt::twoFrameQuad();
  LoadObject(write("played.md2", mt::md2File(quad)).c_str(), 1);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(TotalObjectFrames(1), 1);
  object::Mesh& m = *get(1)->meshes[0];
  SetObjectSpeed(1, 50);
  PlayObject(1);
  const float expected[] = {0.5f, 1.0f, 1.0f};
  for (const float frame : expected) {
    update();
    EXPECT_FLOAT_EQ(ObjectFrame(1), frame);
    EXPECT_FLOAT_EQ(object::vertexPosition(m, 0).z, restPosition(m, 0).z - 10 * frame);
  }
  EXPECT_EQ(ObjectPlaying(1), 0);
}

// Textures a file carries inside itself are written into the temporary media folder and
// loaded from there: an MDL's skin by its bare name (MDL textures are looked for in that
// folder), a .glb's image by its full name there.
TEST_F(ModelConvertTest, EmbeddedTexturesAreWrittenToTheMediaFolderAndLoaded) {
  const std::string media = object::temporaryMediaFolder();
  ASSERT_FALSE(media.empty());
  LoadObject(write("ogre_skin_test.mdl", mt::mdlFile(mt::twoFrameQuad())).c_str(), 1);
  ASSERT_EQ(errorCell, 0);
  const object::Mesh& ogre = *get(1)->meshes[0];
  ASSERT_EQ(ogre.textures.size(), 1u);
  EXPECT_STREQ(ogre.textures[0].fileName.data(), "ogre_skin_test-0.tga");
  EXPECT_TRUE(fs::exists(media + "ogre_skin_test-0.tga"));
  EXPECT_NE(ogre.textures[0].image, 0);
  EXPECT_NE(ogre.textures[0].texture, nullptr);
  fs::remove(media + "ogre_skin_test-0.tga");

  writeImage("paint.png");
  LoadObject(write("tank_glb_test.glb", mt::glbFile(readBytes(path("paint.png")))).c_str(), 2);
  ASSERT_EQ(errorCell, 0);
  const object::Mesh& tank = *get(2)->meshes[0];
  ASSERT_EQ(tank.textures.size(), 1u);
  EXPECT_STREQ(tank.textures[0].fileName.data(), (media + "tank_glb_test-0.png").c_str());
  EXPECT_NE(tank.textures[0].texture, nullptr);
  fs::remove(media + "tank_glb_test-0.png");
}

// A converted object saved as VXO loads back as the same records. A vertex-animated one
// keeps the pose it shows when saved, without its keyframes.
TEST_F(ModelConvertTest, SavedAsVxoLoadsBackIdentical) {
  LoadObject(write("walker.x", mt::bytesOf(mt::xText())).c_str(), 1);
  SaveObject(path("walker.vxo").c_str(), 1);
  LoadObject(path("walker.vxo").c_str(), 2);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(object::vxo::write(*get(2)), object::vxo::write(*get(1)));
  EXPECT_EQ(limbNames(*get(2)), (std::vector<std::string>{"Root", "Body"}));
  EXPECT_EQ(get(2)->meshes[0]->bones.size(), 1u);
  EXPECT_EQ(get(2)->animationSet->first->rotationKeys.size(), 2u);

  LoadObject(write("quad.md2", mt::md2File(mt::twoFrameQuad())).c_str(), 3);
  object::Object& quad = *get(3);
  quad.currentFrame = 1;
  quad.frameChanged = true;
  update();
  SaveObject(path("quad.vxo").c_str(), 3);
  LoadObject(path("quad.vxo").c_str(), 4);
  ASSERT_EQ(errorCell, 0);
  const object::Mesh& saved = *get(4)->meshes[0];
  EXPECT_EQ(saved.vertices, quad.meshes[0]->vertices);
  EXPECT_EQ(saved.restVertices, saved.vertices);
  EXPECT_EQ(saved.keyframes, nullptr);
}

// An MD3 name need not exist as a file: a player model is found by its folder's name.
TEST_F(ModelConvertTest, Md3LoadsFromThePlayerFolderOfItsName) {
  mt::QuakeModel lower = mt::twoFrameQuad(), upper = mt::twoFrameQuad(), head = mt::twoFrameQuad();
  lower.tags = {{"tag_torso", {{0, 0, 20}, {0, 0, 30}}}};
  upper.tags = {{"tag_torso", {{0, 0, 0}, {0, 0, 0}}}, {"tag_head", {{0, 0, 15}, {0, 0, 15}}}};
  head.tags = {{"tag_head", {{0, 0, 0}, {0, 0, 0}}}};
  write("sarge/lower.md3", mt::md3File(lower));
  write("sarge/upper.md3", mt::md3File(upper));
  write("sarge/head.md3", mt::md3File(head));
  LoadObject(path("sarge.md3").c_str(), 1);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(get(1)->meshCount(), 3);
  for (const object::Mesh* m : get(1)->meshes) EXPECT_TRUE(m->keyframes);
  // The torso's tag moves between the keyframes: an animation drives its frame.
  ASSERT_TRUE(get(1)->animationSet);
  EXPECT_NE(get(1)->animationSet->first->frame, nullptr);

  LoadObject(path("nobody.md3").c_str(), 2);
  EXPECT_EQ(errorCell, 7018);  // not 105: no file is looked for under the name itself
}

// Bad files are refused with 7018 (105 when there is no file), leave their number free,
// and change nothing already loaded.
TEST_F(ModelConvertTest, BadFilesAreRefusedAndNothingIsLost) {
  LoadObject(write("walker.x", mt::bytesOf(mt::xText())).c_str(), 1);
  ASSERT_EQ(errorCell, 0);
  const std::vector<std::uint8_t> before = object::vxo::write(*get(1));
  const mt::QuakeModel quad = mt::twoFrameQuad();
  const mt::Bytes x = mt::bytesOf(mt::xText()), md2 = mt::md2File(quad), md3 = mt::md3File(quad),
                  mdl = mt::mdlFile(quad), tds = mt::threeDsFile(), gltf = mt::bytesOf(mt::gltfText());
  const struct {
    const char* file;
    mt::Bytes bytes;
  } cases[] = {
      {"cut.x", mt::cut(x, x.size() / 2)},       {"noise.x", mt::garbage(400, 1)},
      {"cut.md2", mt::cut(md2, md2.size() / 2)}, {"noise.md2", mt::garbage(400, 2)},
      {"cut.md3", mt::cut(md3, md3.size() / 2)}, {"cut.mdl", mt::cut(mdl, mdl.size() / 2)},
      {"cut.3ds", mt::cut(tds, tds.size() / 2)}, {"cut.gltf", mt::cut(gltf, gltf.size() / 2)},
      {"noise.glb", mt::garbage(400, 3)},        {"empty.obj", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    errorCell = 0;
    LoadObject(write(c.file, c.bytes).c_str(), 2);
    EXPECT_EQ(errorCell, 7018);
    EXPECT_EQ(get(2), nullptr);
    // The program can ask why.
    char* reason = ObjectLoadError(nullptr);
    ASSERT_NE(reason, nullptr);
    EXPECT_GT(std::strlen(reason), 10u);
    AllocString(&reason, 0);
  }
  errorCell = 0;
  LoadObject(path("missing.x").c_str(), 2);
  EXPECT_EQ(errorCell, 105);
  EXPECT_EQ(get(2), nullptr);
  EXPECT_EQ(object::vxo::write(*get(1)), before);
  LoadObject(write("good.md2", md2).c_str(), 2);
  char* reason = ObjectLoadError(nullptr);
  EXPECT_STREQ(reason, "");  // a load that works forgets the last failure
  AllocString(&reason, 0);
}

// The pose routine refuses a mesh that no longer matches its keyframes (a program may have
// replaced the vertices), and blends normals back to unit length.
TEST(VertexKeyframes, PoseChecksTheMeshAndKeepsNormalsUnit) {
  object::VertexKeyframes k;
  k.vertexCount = 1;
  k.positions = {{Vec3{0, 0, 0}}, {Vec3{2, 4, 6}}};
  k.normals = {{Vec3{1, 0, 0}}, {Vec3{0, 1, 0}}};
  object::Mesh m;
  m.fvf = 0x012;
  m.vertexSize = 24;
  m.vertexCount = 1;
  m.vertices.assign(24, 0);
  ASSERT_TRUE(object::poseMesh(m, k, 0.5f));
  float v[6];
  std::memcpy(v, m.vertices.data(), sizeof v);
  EXPECT_FLOAT_EQ(v[0], 1);
  EXPECT_FLOAT_EQ(v[1], 2);
  EXPECT_FLOAT_EQ(v[2], 3);
  EXPECT_FLOAT_EQ(v[3], std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(v[4], std::sqrt(0.5f));
  // Past the last keyframe, and NaN, hold the ends.
  ASSERT_TRUE(object::poseMesh(m, k, 7));
  std::memcpy(v, m.vertices.data(), sizeof v);
  EXPECT_FLOAT_EQ(v[2], 6);
  ASSERT_TRUE(object::poseMesh(m, k, std::nanf("")));
  std::memcpy(v, m.vertices.data(), sizeof v);
  EXPECT_FLOAT_EQ(v[2], 0);

  m.vertexCount = 2;
  m.vertices.assign(48, 0);
  EXPECT_FALSE(object::poseMesh(m, k, 1));
  EXPECT_EQ(m.vertices, std::vector<std::uint8_t>(48, 0));
}

}  // namespace
}  // namespace vexlor::testing
