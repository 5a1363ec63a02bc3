// X files: the engine's own coordinates, so everything comes out as the file writes it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/modelfile/model_file.h"
#include "tests/platform/modelfile/model_files.h"

namespace vexlor::platform::modelfile {
namespace {

using test::Bytes;

// A failed read records a non-fatal failure that shows the reader's error text. The model is still
// returned, so the caller's own assertions go on to report what is missing.
Model readX(const Bytes& bytes) {
  Model model;
  std::string error;
  EXPECT_TRUE(readModelMemory(bytes.data(), bytes.size(), Format::X, model, error)) << error;
  return model;
}

// Linear search that returns the first frame with this name, or nullptr if there is none. The
// pointer points into model.frames, so it is valid only while that model lives and is not changed.
const Frame* frameNamed(const Model& model, const std::string& name) {
  for (const Frame& f : model.frames)
    if (f.name == name) return &f;
  return nullptr;
}

// Equal as rotations: a quaternion and its negation turn alike.
void expectSameRotation(const Quaternion& a, const Quaternion& b) {
  // For unit quaternions this 4-D dot product is the cosine of half the angle between the two
  // rotations. It is +1 or −1 exactly when they turn alike, so the test compares its absolute
  // value with 1.
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

TEST(ModelFileX, ReadsFramesMeshMaterialSkinAndAnimation) {
  const Model model = readX(test::bytesOf(test::xText()));

  ASSERT_EQ(model.frames.size(), 2u);
  const Frame& root = model.frames[0];
  const Frame& body = model.frames[1];
  EXPECT_EQ(root.name, "Root");
  EXPECT_EQ(root.parent, -1);
  EXPECT_EQ(root.children, std::vector<uint32_t>{1});
  EXPECT_EQ(root.mesh, -1);
  // The translation sits in elements 12–14. Here Root is moved 5 along z, and frame A's x offset
  // is read from the same element 12 further down.
  EXPECT_EQ(root.transform, (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}));
  EXPECT_EQ(body.name, "Body");
  EXPECT_EQ(body.parent, 0);
  // Body's translation (1, 2, 3) is the negation of the bone offset's (−1, −2, −3) checked below.
  // It also equals the first position key of the Walk channel.
  EXPECT_EQ(body.transform, (Matrix{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1}));

  ASSERT_EQ(body.mesh, 0);
  ASSERT_EQ(model.meshes.size(), 1u);
  const Mesh& mesh = model.meshes[0];
  // The file's four vertices, shared again after Assimp's one-per-corner reading.
  EXPECT_EQ(mesh.positions, (std::vector<Vec3>{{0, 0, 0.5f}, {0, 1, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}}));
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(mesh.indexBits, 16u);
  EXPECT_EQ(mesh.layout, (VertexLayout{true, false, {2}}));
  EXPECT_EQ(mesh.normals, std::vector<Vec3>(4, Vec3{0, 0, -1}));
  ASSERT_EQ(mesh.texCoords.size(), 1u);
  EXPECT_EQ(mesh.texCoords[0], (std::vector<std::array<float, 3>>{{0, 0.25f, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}));
  ASSERT_EQ(mesh.subMaterials.size(), 1u);
  EXPECT_EQ(mesh.subMaterials[0].startIndex, 0u);
  EXPECT_EQ(mesh.subMaterials[0].indexCount, 6u);
  EXPECT_TRUE(mesh.keyframes.empty());

  ASSERT_EQ(mesh.bones.size(), 1u);
  const Bone& bone = mesh.bones[0];
  EXPECT_EQ(bone.name, "Body");
  // The weights pair with the listed vertices: vertex 0 gets 0.5 and vertex 1 gets 1.0. Vertices 2
  // and 3 are not influenced by this bone at all.
  EXPECT_EQ(bone.vertices, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(bone.weights, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(bone.offset, (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}));

  // A single sub-material spans all 6 indices, that is, both triangles. Its material index selects
  // from the model-wide material list.
  const Material& paint = model.materials[mesh.subMaterials[0].material];
  EXPECT_EQ(paint.name, "Paint");
  EXPECT_EQ(paint.diffuse, (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(paint.specular, (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(paint.emissive, (Color{0, 0, 0.25f, 1}));
  EXPECT_EQ(paint.power, 8.0f);
  ASSERT_EQ(paint.textures.size(), 1u);
  EXPECT_EQ(paint.textures[0].use, TextureRef::Use::Diffuse);
  EXPECT_EQ(paint.textures[0].file, "skin.png");
  EXPECT_EQ(paint.textures[0].embedded, -1);

  ASSERT_EQ(model.animations.size(), 1u);
  const Animation& walk = model.animations[0];
  EXPECT_EQ(walk.name, "Walk");
  // At 30 ticks per second, a length of 10 ticks lasts one third of a second. The key times below
  // are also in ticks, from 0 to 10.
  EXPECT_EQ(walk.ticksPerSecond, 30.0);
  EXPECT_EQ(walk.length, 10.0);
  ASSERT_EQ(walk.channels.size(), 1u);
  const Channel& channel = walk.channels[0];
  EXPECT_EQ(channel.frame, "Body");
  ASSERT_EQ(channel.position.size(), 2u);
  EXPECT_EQ(channel.position[0].time, 0.0);
  // From the first key to the last, only z changes, from 3 to 4. The first key matches Body's rest
  // translation.
  EXPECT_EQ(channel.position[0].value, (Vec3{1, 2, 3}));
  EXPECT_EQ(channel.position[1].time, 10.0);
  EXPECT_EQ(channel.position[1].value, (Vec3{1, 2, 4}));
  ASSERT_EQ(channel.rotation.size(), 2u);
  EXPECT_EQ(channel.rotation[1].time, 10.0);
  expectSameRotation(channel.rotation[0].value, Quaternion{0, 0, 0, 1});
  // The file's key is a quarter turn about +y written as X files write rotations, as the
  // conjugate: the frame turns a quarter about -y.
  expectSameRotation(channel.rotation[1].value, Quaternion{0, -0.70710678f, 0, 0.70710678f});
  // The number of scale keys is not checked here, but every key that exists must be the unit
  // scale.
  for (const VectorKey& key : channel.scale) EXPECT_EQ(key.value, (Vec3{1, 1, 1}));
}

TEST(ModelFileX, BinaryFileReadsAsTheTextOne) {
  // Compares whole Model values, so every frame, mesh, material and animation of the binary file
  // must equal the text file's.
  EXPECT_EQ(readX(test::xBinary()), readX(test::bytesOf(test::xText())));
}

// Several top-level frames, a mesh outside any frame, two meshes in one frame (one of them
// a four-cornered face), vertex colours, and materials given inside the material list.
TEST(ModelFileX, JoinsAFramesMeshesAndAddsARootForSeveralTopFrames) {
  const std::string text = R"(xof 0302txt 0064
Frame A {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,0.0,0.0,1.0;; }
}
Frame B {
 Mesh Quad {
  4; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;
  1; 4;0,1,2,3;;
  MeshMaterialList { 1; 1; 0;;
   Material Red { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
 }
 Mesh Tri {
  3; 0.0;0.0;1.0;, 0.0;1.0;1.0;, 1.0;0.0;1.0;;
  1; 3;0,1,2;;
  MeshVertexColors { 3; 0;1.0;0.0;0.0;1.0;;, 1;0.0;1.0;0.0;1.0;;, 2;0.0;0.0;1.0;0.5;;; }
  MeshMaterialList { 1; 1; 0;;
   Material Green { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
 }
}
Mesh Loose { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; }
)";
  const Model model = readX(test::bytesOf(text));
  // The frames must include at least the added root, A and B.
  ASSERT_GE(model.frames.size(), 3u);
  EXPECT_EQ(model.frames[0].name, "");  // added by the reader
  EXPECT_EQ(model.frames[0].transform, kIdentity);
  // With no frame of its own, the loose mesh ends up attached to the added root.
  EXPECT_NE(model.frames[0].mesh, -1);  // the loose mesh
  const Frame* a = frameNamed(model, "A");
  const Frame* b = frameNamed(model, "B");
  ASSERT_TRUE(a && b);
  // Both of the file's top-level frames are re-parented under the added frame at index 0.
  EXPECT_EQ(a->parent, 0);
  EXPECT_EQ(b->parent, 0);
  EXPECT_EQ(a->transform[12], 1.0f);

  ASSERT_NE(b->mesh, -1);
  const Mesh& mesh = model.meshes[size_t(b->mesh)];
  // 7 is the quad's 4 vertices plus the triangle's 3.
  EXPECT_EQ(mesh.vertexCount(), 7u);
  EXPECT_EQ(mesh.indices.size(), 9u);  // the quad as two triangles, then the triangle
  ASSERT_EQ(mesh.subMaterials.size(), 2u);
  // The sub-materials follow the meshes' order: Red covers indices 0–5 and Green covers indices
  // 6–8.
  EXPECT_EQ(mesh.subMaterials[0].startIndex, 0u);
  EXPECT_EQ(mesh.subMaterials[0].indexCount, 6u);
  EXPECT_EQ(mesh.subMaterials[1].startIndex, 6u);
  EXPECT_EQ(mesh.subMaterials[1].indexCount, 3u);
  EXPECT_EQ(model.materials[mesh.subMaterials[0].material].name, "Red");
  EXPECT_EQ(model.materials[mesh.subMaterials[1].material].name, "Green");
  // Each part keeps its own range of vertices. The quad's indices stay below 4, and the triangle's
  // indices point at vertices 4–6.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_LT(mesh.indices[i], 4u);
  for (uint32_t i = 6; i < 9; ++i) EXPECT_GE(mesh.indices[i], 4u);

  // The quad carries no colours; joined with a part that does, it reads as white.
  ASSERT_TRUE(mesh.layout.colors);
  for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(mesh.colors[v], (Color{1, 1, 1, 1}));
  // The triangle's three colours are checked as a set, so their order among vertices 4–6 is not
  // fixed by this test. The half alpha of the third colour must survive.
  std::vector<Color> triangle(mesh.colors.begin() + 4, mesh.colors.end());
  for (const Color& c : std::vector<Color>{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}})
    EXPECT_NE(std::find(triangle.begin(), triangle.end(), c), triangle.end());
}

}  // namespace
}  // namespace vexlor::platform::modelfile
