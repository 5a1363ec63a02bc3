// 3DS, glTF and OBJ, and what every format shares: the engine's coordinates and fronts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/modelfile/model_file.h"
#include "tests/platform/modelfile/model_files.h"

namespace vexlor::platform::modelfile {
namespace {

using test::Bytes;

Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
bool near(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

void expectColor(const Color& got, const Color& want) {
  EXPECT_NEAR(got.r, want.r, 1e-6f);
  EXPECT_NEAR(got.g, want.g, 1e-6f);
  EXPECT_NEAR(got.b, want.b, 1e-6f);
  EXPECT_NEAR(got.a, want.a, 1e-6f);
}

Model readMemory(const Bytes& bytes, Format format) {
  Model model;
  std::string error;
  EXPECT_TRUE(readModelMemory(bytes.data(), bytes.size(), format, model, error)) << error;
  return model;
}

// The v coordinate of the mesh's corner at its origin (NaN when it has none).
float vAtOrigin(const Mesh& mesh) {
  for (uint32_t v = 0; v < mesh.vertexCount(); ++v)
    if (mesh.positions[v] == Vec3{0, 0, 0}) return mesh.texCoords.at(0)[v][1];
  return NAN;
}

const Frame* frameNamed(const Model& model, const std::string& name) {
  for (const Frame& f : model.frames)
    if (f.name == name) return &f;
  return nullptr;
}

// Each sample's corners, in the engine's coordinates: X files as written; 3DS (right-handed,
// z up) at (x, z, y); glTF and OBJ (right-handed, y up) at (x, y, -z).
TEST(ModelFileFormats, CornersLandInEngineCoordinatesWithFrontsOutward) {
  struct Case {
    const char* name;
    Format format;
    Bytes file;
    std::vector<Vec3> corners;  // every corner, in world coordinates, in any order
  };
  const Case cases[] = {
      // the Body frame's matrix turns the mesh a quarter about y, moves it by (1, 2, 3),
      // and Root adds 5 to z
      {"X", Format::X, test::bytesOf(test::xText()), {{1.5f, 2, 8}, {1.5f, 3, 8}, {1.5f, 2, 7}, {1.5f, 3, 7}}},
      {"3DS", Format::ThreeDs, test::threeDsFile(), {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}},
      // Hull (1, 2, 3) and Turret (4, 5, 6) move the triangle by (5, 7, 9)
      {"glTF", Format::Gltf, test::bytesOf(test::gltfText()), {{5, 7, -9}, {6, 7, -9}, {5, 8, -9}}},
      {"OBJ", Format::Obj, test::bytesOf(test::objText()), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Model model = readMemory(c.file, c.format);
    std::vector<Vec3> seen;
    for (size_t f = 0; f < model.frames.size(); ++f) {
      if (model.frames[f].mesh < 0) continue;
      const Mesh& mesh = model.meshes[size_t(model.frames[f].mesh)];
      const Matrix world = test::worldOf(model, uint32_t(f));
      for (const Vec3& p : mesh.positions) seen.push_back(test::transformPoint(p, world));
      ASSERT_TRUE(mesh.layout.normals);
      for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vec3 a = test::transformPoint(mesh.positions[mesh.indices[i]], world);
        const Vec3 b = test::transformPoint(mesh.positions[mesh.indices[i + 1]], world);
        const Vec3 d = test::transformPoint(mesh.positions[mesh.indices[i + 2]], world);
        const Vec3 normal = test::transformNormal(mesh.normals[mesh.indices[i]], world);
        EXPECT_GT(dot(cross(minus(b, a), minus(d, a)), normal), 0) << "triangle " << i / 3;
      }
    }
    for (const Vec3& corner : c.corners)
      EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const Vec3& p) { return near(p, corner); }))
          << corner.x << " " << corner.y << " " << corner.z;
    for (const Vec3& p : seen)
      EXPECT_TRUE(std::any_of(c.corners.begin(), c.corners.end(), [&](const Vec3& q) { return near(p, q); }))
          << p.x << " " << p.y << " " << p.z;
  }
}

TEST(ModelFileFormats, ThreeDsGivesItsObjectMaterialAndTexture) {
  const Model model = readMemory(test::threeDsFile(), Format::ThreeDs);
  const Frame* box = frameNamed(model, "Box");  // named by the keyframer's node
  ASSERT_TRUE(box);
  ASSERT_NE(box->mesh, -1);
  const Mesh& mesh = model.meshes[size_t(box->mesh)];
  EXPECT_EQ(mesh.vertexCount(), 3u);
  EXPECT_EQ(mesh.indices.size(), 3u);
  ASSERT_EQ(mesh.subMaterials.size(), 1u);
  const Material& skin = model.materials[mesh.subMaterials[0].material];
  EXPECT_EQ(skin.name, "Skin");
  expectColor(skin.diffuse, {1, 128 / 255.f, 0, 1});
  expectColor(skin.ambient, {10 / 255.f, 20 / 255.f, 30 / 255.f, 1});
  expectColor(skin.specular, {50 / 255.f, 50 / 255.f, 50 / 255.f, 1});
  ASSERT_EQ(skin.textures.size(), 1u);
  EXPECT_EQ(skin.textures[0].file, "SKIN.BMP");
  // 3DS counts v upward: the corner at (0, 0, 0) has v 0.25 in the file.
  EXPECT_FLOAT_EQ(vAtOrigin(mesh), 0.75f);
}

TEST(ModelFileFormats, GltfGivesNodesMaterialsAndPackedImages) {
  const Model text = readMemory(test::bytesOf(test::gltfText()), Format::Gltf);
  const Frame* hull = frameNamed(text, "Hull");
  const Frame* turret = frameNamed(text, "Turret");
  ASSERT_TRUE(hull && turret);
  EXPECT_EQ(&text.frames[size_t(turret->parent)], hull);
  EXPECT_EQ(hull->transform, (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -3, 1}));
  ASSERT_NE(turret->mesh, -1);
  const Mesh& mesh = text.meshes[size_t(turret->mesh)];
  EXPECT_EQ(mesh.name, "TurretMesh");
  const Material& paint = text.materials[mesh.subMaterials.at(0).material];
  EXPECT_EQ(paint.name, "Paint");
  EXPECT_EQ(paint.diffuse, (Color{1, 0.5f, 0.25f, 1}));
  ASSERT_EQ(paint.textures.size(), 1u);  // given as base colour and diffuse: once
  EXPECT_EQ(paint.textures[0].file, "paint.png");
  EXPECT_EQ(paint.textures[0].embedded, -1);
  // glTF counts v downward, as the engine does.
  EXPECT_FLOAT_EQ(vAtOrigin(mesh), 0.25f);

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (uint8_t i = 0; i < 40; ++i) png.push_back(i);
  const Model packed = readMemory(test::glbFile(png), Format::Glb);
  ASSERT_EQ(packed.embeddedTextures.size(), 1u);
  EXPECT_EQ(packed.embeddedTextures[0].bytes, png);
  EXPECT_EQ(packed.embeddedTextures[0].formatHint, "png");
  const Frame* packedTurret = frameNamed(packed, "Turret");
  ASSERT_TRUE(packedTurret && packedTurret->mesh != -1);
  const Material& packedPaint = packed.materials[packed.meshes[size_t(packedTurret->mesh)].subMaterials.at(0).material];
  ASSERT_EQ(packedPaint.textures.size(), 1u);
  EXPECT_EQ(packedPaint.textures[0].embedded, 0);
  EXPECT_EQ(packed.meshes, text.meshes);
}

TEST(ModelFileFormats, ObjReadsItsMaterialLibraryFromItsOwnFolderOnly) {
  test::TempFolder folder;
  folder.write("models/crate.mtl", test::bytesOf(test::mtlText()));
  const std::string name = folder.write("models/crate.obj", test::bytesOf(test::objText()));
  Model model;
  std::string error;
  ASSERT_TRUE(readModelFile(name, model, error)) << error;
  const Frame* crate = frameNamed(model, "Crate");
  ASSERT_TRUE(crate && crate->mesh != -1);
  const Mesh& mesh = model.meshes[size_t(crate->mesh)];
  EXPECT_EQ(mesh.indices.size(), 6u);
  ASSERT_EQ(mesh.subMaterials.size(), 2u);
  const Material& wood = model.materials[mesh.subMaterials[0].material];
  const Material& metal = model.materials[mesh.subMaterials[1].material];
  EXPECT_EQ(wood.name, "Wood");
  EXPECT_EQ(metal.name, "Metal");
  expectColor(wood.diffuse, {1, 0.5f, 0.25f, 1});
  expectColor(wood.ambient, {0.1f, 0.1f, 0.1f, 1});
  EXPECT_EQ(wood.power, 12.0f);
  ASSERT_EQ(wood.textures.size(), 1u);
  EXPECT_EQ(wood.textures[0].file, "wood.png");
  expectColor(metal.diffuse, {0.5f, 0.5f, 0.5f, 1});
  // OBJ counts v upward: the corner at the origin has v 0.25 in the file.
  EXPECT_FLOAT_EQ(vAtOrigin(mesh), 0.75f);

  // A library named outside the model's folder is not read, by a relative or a full name.
  folder.write("outside.mtl", test::bytesOf(test::mtlText()));
  for (const std::string& library : {std::string("../outside.mtl"), folder.path("outside.mtl")}) {
    std::string text = test::objText();
    text.replace(0, text.find('\n'), "mtllib " + library);
    const std::string other = folder.write("models/other.obj", test::bytesOf(text));
    Model outside;
    ASSERT_TRUE(readModelFile(other, outside, error)) << error;
    for (const Material& m : outside.materials) EXPECT_TRUE(m.textures.empty()) << library;
  }
}

}  // namespace
}  // namespace vexlor::platform::modelfile
