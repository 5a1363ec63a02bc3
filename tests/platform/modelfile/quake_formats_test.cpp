// MD2, MD3 and MDL: every keyframe, stood upright in the engine's coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/modelfile/model_file.h"
#include "tests/platform/modelfile/model_files.h"

namespace vexlor::platform::modelfile {
namespace {

using test::Bytes;
using test::QuakeModel;

// The Quake formats are right-handed with z up; the engine sees (x, y, z) at (x, z, y).
Vec3 engine(const Vec3& file) { return {file.x, file.z, file.y}; }

Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool near(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

struct Case {
  const char* name;
  Format format;
  Bytes (*write)(const QuakeModel&);
  // The texture coordinate a file texel position (s, t) on a 4 x 4 skin reads as.
  std::array<float, 2> (*uv)(int s, int t);
};

const Case kCases[] = {
    {"MD2", Format::Md2, test::md2File, [](int s, int t) { return std::array<float, 2>{s / 4.f, t / 4.f}; }},
    {"MD3", Format::Md3, test::md3File, [](int s, int t) { return std::array<float, 2>{s / 4.f, t / 4.f}; }},
    {"MDL", Format::Mdl, test::mdlFile,  // texel centres
     [](int s, int t) { return std::array<float, 2>{(s + 0.5f) / 4.f, (t + 0.5f) / 4.f}; }},
};

Model read(const Case& c, const QuakeModel& quake) {
  const Bytes file = c.write(quake);
  Model model;
  std::string error;
  EXPECT_TRUE(readModelMemory(file.data(), file.size(), c.format, model, error)) << c.name << ": " << error;
  return model;
}

TEST(ModelFileQuake, EveryKeyframeStandsUprightWithItsSkin) {
  const QuakeModel quake = test::twoFrameQuad();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Model model = read(c, quake);
    EXPECT_EQ(model.keyframeNames, quake.frameNames);
    ASSERT_EQ(model.meshes.size(), 1u);
    const Mesh& mesh = model.meshes[0];
    // Written once per triangle corner, shared again: the quad's four vertices.
    EXPECT_EQ(mesh.vertexCount(), 4u);
    EXPECT_EQ(mesh.indices.size(), 6u);
    ASSERT_EQ(mesh.keyframes.size(), 2u);
    EXPECT_EQ(mesh.keyframes[0].positions, mesh.positions);
    EXPECT_EQ(mesh.keyframes[0].normals, mesh.normals);

    int32_t owner = -1;
    for (size_t f = 0; f < model.frames.size(); ++f)
      if (model.frames[f].mesh == 0) owner = int32_t(f);
    ASSERT_GE(owner, 0);
    const Matrix world = test::worldOf(model, uint32_t(owner));

    for (uint32_t v = 0; v < 4; ++v) {
      const Vec3 at0 = test::transformPoint(mesh.keyframes[0].positions[v], world);
      const Vec3 at1 = test::transformPoint(mesh.keyframes[1].positions[v], world);
      // Which file vertex this is: the one that lands here in keyframe 0.
      int found = -1;
      for (int i = 0; i < 4; ++i)
        if (near(engine(quake.frames[0][size_t(i)]), at0)) found = i;
      ASSERT_GE(found, 0) << "vertex " << v;
      EXPECT_TRUE(near(at1, engine(quake.frames[1][size_t(found)]))) << "keyframe 1 of vertex " << v;
      const auto& texel = quake.texCoords[size_t(found)];
      const auto expected = c.uv(texel[0], texel[1]);
      EXPECT_FLOAT_EQ(mesh.texCoords[0][v][0], expected[0]);
      EXPECT_FLOAT_EQ(mesh.texCoords[0][v][1], expected[1]);
    }
    // Fronts stay fronts: the engine's clockwise front agrees with the file's normals.
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
      const Vec3 a = test::transformPoint(mesh.positions[mesh.indices[i]], world);
      const Vec3 b = test::transformPoint(mesh.positions[mesh.indices[i + 1]], world);
      const Vec3 d = test::transformPoint(mesh.positions[mesh.indices[i + 2]], world);
      const Vec3 normal = test::transformNormal(mesh.normals[mesh.indices[i]], world);
      EXPECT_GT(dot(cross(minus(b, a), minus(d, a)), normal), 0) << "triangle " << i / 3;
    }

    ASSERT_EQ(mesh.subMaterials.size(), 1u);
    const Material& material = model.materials[mesh.subMaterials[0].material];
    ASSERT_FALSE(material.textures.empty());
    if (c.format == Format::Mdl) {
      ASSERT_EQ(model.embeddedTextures.size(), 1u);
      EXPECT_EQ(material.textures[0].embedded, 0);
      EXPECT_EQ(model.embeddedTextures[0].formatHint, "tga");
    } else {
      EXPECT_EQ(material.textures[0].file, "skins/hero.pcx");
      EXPECT_TRUE(model.embeddedTextures.empty());
    }
  }
}

// The second keyframe is read from the file itself, not made up: three frames with
// different moves, and a model of one frame.
TEST(ModelFileQuake, ReadsEachKeyframesOwnPose) {
  QuakeModel quake = test::twoFrameQuad();
  quake.frames.push_back(quake.frames[0]);
  quake.frames[2][3].x = 40;  // frame 2 drags one corner out
  quake.frameNames = {"a", "b", "c"};
  QuakeModel still = test::twoFrameQuad();
  still.frames.resize(1);
  still.frameNames.resize(1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Model model = read(c, quake);
    ASSERT_EQ(model.keyframeNames.size(), 3u);
    const Mesh& mesh = model.meshes[0];
    ASSERT_EQ(mesh.keyframes.size(), 3u);
    int moved = 0, raised = 0;
    for (uint32_t v = 0; v < mesh.vertexCount(); ++v) {
      moved += mesh.keyframes[2].positions[v] != mesh.keyframes[0].positions[v];
      raised += mesh.keyframes[1].positions[v] != mesh.keyframes[0].positions[v];
    }
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(raised, 4);

    const Model one = read(c, still);
    EXPECT_EQ(one.keyframeNames.size(), 1u);
    ASSERT_EQ(one.meshes.size(), 1u);
    EXPECT_EQ(one.meshes[0].keyframes.size(), 1u);
  }
}

TEST(ModelFileQuake, MdlSkinTakesThePaletteBesideTheModel) {
  test::TempFolder folder;
  Bytes palette(768);
  for (size_t i = 0; i < 256; ++i) {
    palette[i * 3] = uint8_t(i);
    palette[i * 3 + 1] = uint8_t(255 - i);
    palette[i * 3 + 2] = uint8_t(i / 2);
  }
  folder.write("colormap.lmp", palette);
  const std::string name = folder.write("hero.mdl", test::mdlFile(test::twoFrameQuad()));
  Model model;
  std::string error;
  ASSERT_TRUE(readModelFile(name, model, error)) << error;
  ASSERT_EQ(model.embeddedTextures.size(), 1u);
  const Bytes& tga = model.embeddedTextures[0].bytes;
  ASSERT_EQ(tga.size(), 18u + 4 * 4 * 4);
  EXPECT_EQ(tga[2], 2);                         // uncompressed true colour
  EXPECT_EQ(tga[12] | tga[13] << 8, 4);         // width
  EXPECT_EQ(tga[14] | tga[15] << 8, 4);         // height
  EXPECT_EQ(tga[16], 32);
  for (size_t p = 0; p < 16; ++p) {  // blue, green, red, alpha of palette entry p
    EXPECT_EQ(tga[18 + p * 4], p / 2) << p;
    EXPECT_EQ(tga[18 + p * 4 + 1], 255 - p) << p;
    EXPECT_EQ(tga[18 + p * 4 + 2], p) << p;
    EXPECT_EQ(tga[18 + p * 4 + 3], 255) << p;
  }
}

TEST(ModelFileQuake, Md3TagsAreFramesThatMoveWithTheKeyframes) {
  QuakeModel quake = test::twoFrameQuad();
  quake.tags = {{"tag_weapon", {{1, 2, 3}, {1, 2, 13}}}, {"tag_still", {{5, 5, 5}, {5, 5, 5}}}};
  const Model model = read(kCases[1], quake);
  int32_t tag = -1;
  for (size_t f = 0; f < model.frames.size(); ++f)
    if (model.frames[f].name == "tag_weapon") tag = int32_t(f);
  ASSERT_GE(tag, 0);
  const Matrix parentWorld = test::worldOf(model, uint32_t(model.frames[size_t(tag)].parent));
  EXPECT_TRUE(near(test::transformPoint({0, 0, 0}, test::worldOf(model, uint32_t(tag))), engine({1, 2, 3})));

  ASSERT_EQ(model.animations.size(), 1u);
  const Animation& moves = model.animations[0];
  EXPECT_EQ(moves.name, "keyframes");
  EXPECT_EQ(moves.length, 1.0);
  ASSERT_EQ(moves.channels.size(), 1u);  // the tag that stays put needs no keys
  const Channel& channel = moves.channels[0];
  EXPECT_EQ(channel.frame, "tag_weapon");
  ASSERT_EQ(channel.position.size(), 2u);
  EXPECT_EQ(channel.position[1].time, 1.0);
  EXPECT_TRUE(near(test::transformPoint(channel.position[0].value, parentWorld), engine({1, 2, 3})));
  EXPECT_TRUE(near(test::transformPoint(channel.position[1].value, parentWorld), engine({1, 2, 13})));
}

// An MD3 name need not exist: a player model is found by the name of its folder, its
// parts joined at their tags, each part keeping its own keyframes.
TEST(ModelFileQuake, Md3NameOfAPlayerFolderReadsItsParts) {
  EXPECT_FALSE(formatInfo(Format::Md3).nameMustExist);
  test::TempFolder folder;
  QuakeModel lower = test::twoFrameQuad(), upper = test::twoFrameQuad(), head = test::twoFrameQuad();
  lower.tags = {{"tag_torso", {{0, 0, 20}, {0, 0, 30}}}};
  upper.frames.resize(1);
  upper.frameNames.resize(1);
  upper.tags = {{"tag_torso", {{0, 0, 0}}}, {"tag_head", {{0, 0, 15}}}};
  head.frames.resize(1);
  head.frameNames.resize(1);
  head.tags = {{"tag_head", {{0, 0, 0}}}};
  folder.write("players/sarge/lower.md3", test::md3File(lower));
  folder.write("players/sarge/upper.md3", test::md3File(upper));
  folder.write("players/sarge/head.md3", test::md3File(head));

  Model model;
  std::string error;
  ASSERT_TRUE(readModelFile(folder.path("Players/Sarge.MD3"), model, error)) << error;
  EXPECT_EQ(model.meshes.size(), 3u);
  EXPECT_EQ(model.keyframeNames.size(), 2u);
  for (const Mesh& mesh : model.meshes) EXPECT_EQ(mesh.keyframes.size(), 2u);
  std::vector<std::string> names;
  for (const Frame& f : model.frames) names.push_back(f.name);
  for (const char* part : {"lower", "upper", "head", "tag_torso", "tag_head"})
    EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;

  // The lower part moves in keyframe 1; the upper part has one pose and keeps it.
  int moving = 0;
  for (const Mesh& mesh : model.meshes) moving += mesh.keyframes[1].positions != mesh.keyframes[0].positions;
  EXPECT_EQ(moving, 1);

  EXPECT_FALSE(readModelFile(folder.path("players/nobody.md3"), model, error));
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

}  // namespace
}  // namespace vexlor::platform::modelfile
