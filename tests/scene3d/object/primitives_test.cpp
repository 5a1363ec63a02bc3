// Primitive meshes: counts, exact positions, normals and texture coordinates, set-up sizes,
// and the number rules; objects made from meshes and limbs; the object table's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "tests/scene3d/object/object_fixture.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"

namespace vexlor::testing {
namespace {

using object::Vec3;

// One vertex unpacked from a mesh's byte array: position, normal and the first texture coordinate
// pair, filled by PrimitiveTest::vertex.
struct Vertex {
  Vec3 position, normal;
  float u, v;
};

class PrimitiveTest : public ObjectTest {
 protected:
  // Vertex i of a mesh of format 0x112 (or, for the pyramid's 0x152, skipping its colour).
  static Vertex vertex(const object::Mesh& m, int i) {
    Vertex out;
    // Vertex i starts i * vertexSize bytes in; for the pyramid's 36-byte vertices, vertex 5 starts
    // at byte 180.
    const std::uint8_t* p = m.vertices.data() + std::size_t(i) * std::size_t(m.vertexSize);
    std::memcpy(&out.position, p, 12);
    std::memcpy(&out.normal, p + 12, 12);
    // u and v are read from the last 8 bytes rather than at a fixed offset. For 32-byte vertices
    // that is bytes 24 and 28; for 36-byte ones it is 28 and 32, which steps over the colour at
    // 24.
    std::memcpy(&out.u, p + m.vertexSize - 8, 4);
    std::memcpy(&out.v, p + m.vertexSize - 4, 4);
    return out;
  }
  // Positions and normals are compared within 1e-5 because they come from trigonometry and
  // scaling. Texture coordinates must match to float precision.
  static void expectVertex(const object::Mesh& m, int i, Vec3 position, Vec3 normal, float u, float v) {
    const Vertex got = vertex(m, i);
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_NEAR(got.position.x, position.x, 1e-5f);
    EXPECT_NEAR(got.position.y, position.y, 1e-5f);
    EXPECT_NEAR(got.position.z, position.z, 1e-5f);
    EXPECT_NEAR(got.normal.x, normal.x, 1e-5f);
    EXPECT_NEAR(got.normal.y, normal.y, 1e-5f);
    EXPECT_NEAR(got.normal.z, normal.z, 1e-5f);
    EXPECT_FLOAT_EQ(got.u, u);
    EXPECT_FLOAT_EQ(got.v, v);
  }
};

TEST_F(PrimitiveTest, CountsTopologyAndSetUpSizes) {
  // One row per maker: the format and vertex size expected, the counts, the primitive type and
  // count, the set-up size, the culling flag and the collision shape. The primitive counts in the
  // rows follow from the type. For type 4, the index or vertex count is divided by 3 (box 36 / 3 =
  // 12). For type 5, the count minus 2 is used (sphere 312 - 2 = 310, cylinder 62 - 2 = 60).
  struct Case {
    const char* name;
    std::function<void(int)> make;
    std::uint32_t fvf;
    int vertexSize, vertices, indices, type, primitives;
    float setUpSize;
    bool culling;
    int collision;
  } cases[] = {
      {"triangle", [](int n) { MakeObjectTriangle(n, 1, 0, 0, 4, 0, 0, 4, 3, 0); }, 0x112, 32, 3, 0, 4, 1, 3, false, 2},
      {"plane", [](int n) { MakeObjectPlane(n, 8, 4); }, 0x112, 32, 6, 0, 4, 2, 3, false, 2},
      {"box", [](int n) { MakeObjectBox(n, 10, 20, 30); }, 0x112, 32, 24, 36, 4, 12, 7.5f, true, 2},
      {"pyramid", [](int n) { MakeObjectPyramid(n, 6); }, 0x152, 36, 24, 36, 4, 12, 3, true, 2},
      {"sphere", [](int n) { MakeObjectSphere(n, 10); }, 0x112, 32, 169, 312, 5, 310, 5, true, 1},
      {"sphere", [](int n) { MakeObjectSphere(n, 2, 3, 5); }, 0x112, 32, 24, 36, 5, 34, 1, true, 1},
      {"cylinder", [](int n) { MakeObjectCylinder(n, 4); }, 0x112, 32, 62, 0, 5, 60, 4, true, 2},
      {"cone", [](int n) { MakeObjectCone(n, 4); }, 0x112, 32, 23, 33, 4, 11, 2, true, 1},
  };
  // Each case gets the next object number, so the earlier objects stay in the table while later
  // ones are made.
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(n);
    ASSERT_EQ(errorCell, 0);
    ASSERT_EQ(ObjectExist(n), 1);
    const object::Object& o = *get(n);
    // The root limb takes the shape's name, which is why both sphere rows expect "sphere".
    EXPECT_STREQ(o.root->name.data(), c.name);
    ASSERT_EQ(o.limbCount(), 1);
    ASSERT_EQ(o.meshCount(), 1);
    const object::Mesh& m = rootMesh(n);
    EXPECT_EQ(m.fvf, c.fvf);
    EXPECT_EQ(m.vertexSize, c.vertexSize);
    EXPECT_EQ(m.vertexCount, c.vertices);
    EXPECT_EQ(m.drawVertexCount, c.vertices);
    // The byte buffer must hold exactly vertexCount * vertexSize bytes, e.g. the box's 24 * 32 =
    // 768.
    EXPECT_EQ(m.vertices.size(), std::size_t(c.vertices * c.vertexSize));
    EXPECT_EQ(m.indexCount, c.indices);
    EXPECT_EQ(m.indices.size(), std::size_t(c.indices));
    EXPECT_EQ(m.primitiveType, c.type);
    EXPECT_EQ(m.drawPrimitiveCount, c.primitives);
    EXPECT_FLOAT_EQ(o.setUpSize, c.setUpSize);
    EXPECT_EQ(m.culling, c.culling);
    EXPECT_EQ(o.collisionShape, c.collision);
    // Textures removed: one stage without an image.
    ASSERT_EQ(m.textures.size(), 1u);
    EXPECT_EQ(m.textures[0].image, 0);
    for (int i = 0; i < m.vertexCount; ++i)
      EXPECT_NEAR(maths3d::length(vertex(m, i).normal), 1, 1e-5f) << "vertex " << i;
    // Every index must name an existing vertex. Meshes without indices (triangle, plane, cylinder)
    // pass this check trivially.
    for (std::uint16_t i : m.indices) EXPECT_LT(i, m.vertexCount);
    ++n;
  }
}

TEST_F(PrimitiveTest, BoxAndPyramidFaces) {
  // A 10 x 20 x 30 box centred on the origin has half sizes 5, 10 and 15. Its six faces have four
  // vertices each, so vertex 0 lies on the first face and vertex 23 on the last.
  MakeObjectBox(1, 10, 20, 30);
  const object::Mesh& box = rootMesh(1);
  expectVertex(box, 0, {-5, 10, -15}, {0, 0, -1}, 0, 0);
  expectVertex(box, 6, {5, -10, 15}, {0, 0, 1}, 0, 1);
  expectVertex(box, 12, {-5, -10, 15}, {0, -1, 0}, 0, 1);
  expectVertex(box, 23, {-5, 10, 15}, {-1, 0, 0}, 0, 0);
  // The last face's quad is drawn as two triangles that share vertices 20 and 22.
  EXPECT_EQ(std::vector<std::uint16_t>(box.indices.begin() + 30, box.indices.end()),
            (std::vector<std::uint16_t>{20, 21, 22, 22, 23, 20}));
  EXPECT_FLOAT_EQ(get(1)->boundsMax.z, 15);

  MakeObjectPyramid(2, 6);
  const object::Mesh& pyramid = rootMesh(2);
  expectVertex(pyramid, 0, {0, 3, 0}, {0, 0, -1}, 0, 0);
  expectVertex(pyramid, 2, {3, -3, -3}, {0, 0, -1}, 1, 1);
  expectVertex(pyramid, 10, {0, 3, 0}, {0, 1, 0}, 1, 1);
  expectVertex(pyramid, 21, {-3, -3, -3}, {-1, 0, 0}, 1, 1);
  std::uint32_t diffuse;
  // Vertex 5's colour sits after its 24 bytes of position and normal (5 * 36 + 24). Every pyramid
  // vertex is white.
  std::memcpy(&diffuse, pyramid.vertices.data() + 5 * 36 + 24, 4);
  EXPECT_EQ(diffuse, 0xFFFFFFFFu);
}

TEST_F(PrimitiveTest, RoundShapes) {
  // A radius-5 sphere with 13 vertices per ring, from pole to pole, gives 13 * 13 = 169 vertices.
  // For the (2, 3, 5) case in the table, (3 + 1) * (5 + 1) = 24.
  MakeObjectSphere(1, 10);
  const object::Mesh& sphere = rootMesh(1);
  expectVertex(sphere, 0, {0, 5, 0}, {0, 1, 0}, 1, 0);
  // Ring 6 (the equator), segment 3 (a quarter turn): +x.
  expectVertex(sphere, 6 * 13 + 3, {5, 0, 0}, {1, 0, 0}, 0.75f, 0.5f);
  expectVertex(sphere, 168, {0, -5, 0}, {0, -1, 0}, 0, 1);
  EXPECT_EQ(sphere.indices[0], 0);
  EXPECT_EQ(sphere.indices[1], 13);
  // Each ring pair takes 26 strip indices, alternating ring r and ring r + 1. Over 12 ring pairs
  // that makes the 312 indices.
  EXPECT_EQ(sphere.indices[26], 13);  // the strip runs on into the next ring
  EXPECT_EQ(sphere.indices[27], 26);

  MakeObjectCylinder(2, 4);
  const object::Mesh& tube = rootMesh(2);
  // The cylinder of size 4 has radius 2 and half height 2. Vertices come in top/bottom pairs (31
  // pairs, 62 vertices), starting at z = 2 with u = 1.
  expectVertex(tube, 0, {0, 2, 2}, {0, 0, 1}, 1, 0);
  expectVertex(tube, 1, {0, -2, 2}, {0, 0, 1}, 1, 1);
  const Vertex last = vertex(tube, 61);
  EXPECT_NEAR(last.position.z, 2, 1e-5f);  // the seam closes where it began
  EXPECT_NEAR(last.u, 0, 1e-5f);

  MakeObjectCone(3, 4);
  const object::Mesh& cone = rootMesh(3);
  // atan(2) in degrees is about 63.43, so t is about 0.295. The expected normal is therefore
  // roughly (0, 0.146, 0.989).
  const float t = (90 - std::atan(2.0f) / 0.017453292f) / 90;
  // The lean is added to the unscaled side point (0, 0, r): a wide cone's normals lean less.
  const float l = std::sqrt(4 + t * t);
  expectVertex(cone, 0, {0, 2, 0}, {0, t / l, 2 / l}, 1, 0);
  expectVertex(cone, 1, {0, -2, 2}, {0, t / l, 2 / l}, 1, 1);
  // Vertex 22, the last base vertex, returns to the first side point (0, -2, 2) with u = 0. The 33
  // indices make 11 triangles.
  const Vertex base11 = vertex(cone, 22);
  EXPECT_NEAR(base11.position.x, 0, 1e-5f);
  EXPECT_NEAR(base11.position.z, 2, 1e-5f);
  EXPECT_EQ(base11.u, 0);
  EXPECT_EQ(base11.v, 1);
  EXPECT_EQ(std::vector<std::uint16_t>(cone.indices.begin(), cone.indices.begin() + 3),
            (std::vector<std::uint16_t>{0, 1, 3}));
  EXPECT_EQ(std::vector<std::uint16_t>(cone.indices.end() - 3, cone.indices.end()),
            (std::vector<std::uint16_t>{20, 21, 22}));
}

TEST_F(PrimitiveTest, FlatShapes) {
  MakeObjectTriangle(1, 2, 0, 0, 2, 5, 0, 0, 5, 0);
  const object::Mesh& tri = rootMesh(1);
  expectVertex(tri, 0, {2, 0, 0}, {0, 0, -1}, 0, 0);
  expectVertex(tri, 1, {2, 5, 0}, {0, 0, -1}, 1, 0);
  expectVertex(tri, 2, {0, 5, 0}, {0, 0, -1}, 1, 1);
  // The triangle's set-up size is x2 - x1; the table's triangle gives 4 - 1 = 3.
  EXPECT_EQ(get(1)->setUpSize, 0);  // x2 - x1

  MakeObjectPlane(2, 8, 4);
  const object::Mesh& plane = rootMesh(2);
  // A plane of 8 x 4 has corners at x = ±4 and y = ±2, with its normal along +z before the
  // object's turn.
  expectVertex(plane, 0, {-4, 2, 0}, {0, 0, 1}, 1, 0);
  expectVertex(plane, 4, {4, -2, 0}, {0, 0, 1}, 0, 1);
  // Turned about y to face the default camera; the world matrix follows.
  EXPECT_FLOAT_EQ(get(2)->rotation.y, 180);
  // A 180-degree turn about y makes cos 180 = -1 in the matrix's first cell, and the look vector
  // points along -z.
  EXPECT_NEAR(get(2)->world.m[0][0], -1, 1e-6f);
  EXPECT_NEAR(get(2)->look.z, -1, 1e-6f);
}

TEST_F(PrimitiveTest, NumbersAndSizesThatAreRefused) {
  MakeObjectBox(5, 1, 2, 3);
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
    // A value of 5 means the existing box must be left intact; 0 means the number is invalid and
    // nothing is checked. Any other value must stay free.
    int number;  // must stay as it was
  } cases[] = {
      {"taken", [] { MakeObjectCone(5, 9); }, 7007, 5},
      {"zero", [] { MakeObjectBox(0, 1, 1, 1); }, 7006, 0},
      {"too large", [] { MakeObjectPlane(22000001, 1, 1); }, 7006, 0},
      {"no rings", [] { MakeObjectSphere(6, 1, 0, 8); }, 7029, 6},
      {"negative segments", [] { MakeObjectSphere(6, 1, 8, -3); }, 7029, 6},
      {"past 16-bit indices", [] { MakeObjectSphere(6, 1, 256, 256); }, 7029, 6},
      {"new mesh on a free number", [] { MakeObjectNewMesh(7, 0x112, 3, 3); }, 7008, 7},
      {"new mesh without a format", [] { MakeObjectNewMesh(5, 0, 3, 3); }, 7002, 5},
      {"new mesh of negative size", [] { MakeObjectNewMesh(5, 0x112, -1, 3); }, 7002, 5},
      {"missing mesh", [] { MakeObjectFromMesh(8, 3, 0); }, 7003, 8},
      {"illegal mesh", [] { MakeObjectFromMesh(8, 0, 0); }, 7001, 8},
      {"missing source", [] { MakeObjectFromLimb(8, 9, 0); }, 7008, 8},
      {"missing limb", [] { MakeObjectFromLimb(8, 5, 1); }, 7023, 8},
      {"illegal limb", [] { MakeObjectFromLimb(8, 5, 22000001); }, 7021, 8},
  };
  for (const Case& c : cases) {
    // errorCell is cleared before each call so that every case's code is read on its own.
    errorCell = 0;
    c.call();
    EXPECT_EQ(errorCell, c.code) << c.what;
    if (c.number == 5) {
      EXPECT_STREQ(get(5)->root->name.data(), "box") << c.what;
      EXPECT_EQ(rootMesh(5).vertexCount, 24) << c.what;
    } else if (c.number != 0) {
      EXPECT_EQ(ObjectExist(c.number), 0) << c.what;
    }
  }
  // The largest sphere 16-bit indices can hold is still made.
  errorCell = 0;
  // 256 * 256 = 65536 vertices, whose highest index, 65535, still fits 16 bits. The refused
  // 256-ring case needs 257 * 257 = 66049.
  MakeObjectSphere(6, 1, 255, 255);
  EXPECT_EQ(errorCell, 0);
  EXPECT_EQ(rootMesh(6).vertexCount, 65536);
}

TEST_F(PrimitiveTest, NewMeshReplacesTheLimbs) {
  MakeObjectBox(1, 1, 1, 1);
  get(1)->root->child = std::make_unique<object::Frame>();
  get(1)->buildLists();
  MakeObjectNewMesh(1, 0x042, 5, 9);
  ASSERT_EQ(errorCell, 0);
  const object::Object& o = *get(1);
  ASSERT_EQ(o.limbCount(), 1);
  const object::Mesh& m = rootMesh(1);
  EXPECT_EQ(m.fvf, 0x042u);
  EXPECT_EQ(m.vertexSize, 16);
  EXPECT_EQ(m.vertexCount, 5);
  EXPECT_EQ(m.indexCount, 9);
  // Format 0x042 gives 16-byte vertices, so 5 vertices fill 80 zeroed bytes. The 9 indices as type
  // 4 make 3 primitives.
  EXPECT_EQ(m.drawPrimitiveCount, 3);
  EXPECT_EQ(m.primitiveType, 4);
  EXPECT_EQ(m.vertices, std::vector<std::uint8_t>(80, 0));
  EXPECT_FLOAT_EQ(o.setUpSize, 100);
}

TEST_F(PrimitiveTest, ObjectsFromMeshesAndLimbs) {
  // A stored mesh as plain triangles, taken back out and made into an object.
  const float triangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Stores mesh 3 as three 12-byte positions, 36 bytes in all.
  MakeMeshFromData(3, 0x002, 12, reinterpret_cast<const unsigned char*>(triangle), 3);
  ASSERT_EQ(errorCell, 0);
  std::uint32_t format = 0;
  int size = 0, count = 0, bytes = 0;
  unsigned char* data = nullptr;
  GetMeshData(3, &format, &size, &count, &data, &bytes, 1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(format, 0x002u);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(bytes, 36);
  EXPECT_EQ(std::memcmp(data, triangle, 36), 0);
  // With a last argument of 0, no data is handed out and null outputs are accepted.
  GetMeshData(3, nullptr, nullptr, nullptr, &data, nullptr, 0);
  EXPECT_EQ(data, nullptr);

  MakeObjectFromMesh(1, 3, 0);
  ASSERT_EQ(errorCell, 0);
  EXPECT_STREQ(get(1)->root->name.data(), "mesh");
  EXPECT_EQ(rootMesh(1).vertices, std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(triangle),
                                                            reinterpret_cast<const std::uint8_t*>(triangle) + 36));

  // Mode 0: the limb's mesh through the source's scale and rotation, baked in.
  MakeObjectBox(2, 2, 2, 2);
  get(2)->scale = {3, 3, 3};
  get(2)->rotation = {0, 90, 0};
  get(2)->position = {100, 0, 0};  // position is not baked in
  // The world matrix is rebuilt by hand because the fields above were set directly rather than
  // through commands.
  object::rebuildWorldMatrix(*get(2));
  MakeObjectFromLimb(4, 2, 0);
  ASSERT_EQ(errorCell, 0);
  EXPECT_STREQ(get(4)->root->name.data(), "limbmesh");
  // The corner (-1, 1, -1) scaled by 3 is (-3, 3, -3), and the quarter turn gives (-3, 3, 3). The
  // radius sqrt(27) is that corner's distance from the origin, with the position of 100 left out.
  const Vertex v = vertex(rootMesh(4), 0);  // (-1, 1, -1) scaled by 3, turned a quarter about y
  EXPECT_NEAR(v.position.x, -3, 1e-4f);
  EXPECT_NEAR(v.position.y, 3, 1e-4f);
  EXPECT_NEAR(v.position.z, 3, 1e-4f);
  EXPECT_NEAR(v.normal.x, -1, 1e-5f);  // the front face now faces -x
  EXPECT_NEAR(get(4)->radius, std::sqrt(27.0f), 1e-4f);

  // Mode 1: the limb and the limbs below it, with the animations that drive them.
  object::Object& src = *get(2);
  // Gives object 2 a child limb "hand" holding object 1's triangle, plus an animation of the same
  // name with two matrix keys. buildLists must run so that limb 1 exists for the next call.
  src.root->child = std::make_unique<object::Frame>();
  object::setName(src.root->child->name, "hand");
  src.root->child->mesh = object::copyMesh(rootMesh(1));
  src.animationSet = std::make_unique<object::AnimationSet>();
  src.animationSet->first = std::make_unique<object::Animation>();
  object::setName(src.animationSet->first->name, "hand");
  src.animationSet->first->matrixKeys.resize(2);
  src.buildLists();
  MakeObjectFromLimb(5, 2, 1, 1);
  ASSERT_EQ(errorCell, 0);
  const object::Object& copy = *get(5);
  EXPECT_EQ(copy.limbCount(), 2);
  EXPECT_EQ(rootMesh(5).vertexCount, 3);  // the starting limb's mesh, moved to the root
  ASSERT_TRUE(copy.animationSet && copy.animationSet->first);
  EXPECT_EQ(copy.animationSet->first->matrixKeys.size(), 2u);
}

// ---- The object table --------------------------------------------------------------------

TEST_F(PrimitiveTest, TableGrowthExistenceAndDeletion) {
  EXPECT_EQ(object::objectTableSize(), 0u);
  MakeObjectTriangle(60, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  // Each size stays above the largest number made: 65 > 60, 115 > 70, 505 > 500. The draw list
  // keeps the order of creation.
  EXPECT_EQ(object::objectTableSize(), 65u);
  MakeObjectTriangle(70, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  EXPECT_EQ(object::objectTableSize(), 115u);
  MakeObjectTriangle(500, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  EXPECT_EQ(object::objectTableSize(), 505u);
  EXPECT_EQ(object::objectState().drawList, (std::vector<int>{60, 70, 500}));

  struct Case {
    int number, exists, errorOnDelete;
  } cases[] = {{60, 1, 0}, {61, 0, 7008}, {1000, 0, 7008}, {0, 0, 7006}, {22000001, 0, 7006}, {-1, 0, 7006}};
  for (const Case& c : cases) {
    errorCell = 0;
    const int exists = ObjectExist(c.number);
    EXPECT_EQ(exists, c.exists) << c.number;
    EXPECT_EQ(errorCell, c.errorOnDelete == 7006 ? 7006 : 0) << c.number;
    errorCell = 0;
    DeleteObject(c.number);
    EXPECT_EQ(errorCell, c.errorOnDelete) << c.number;
    EXPECT_EQ(ObjectExist(c.number), 0);
  }
  // Deleting 60 removes it from the draw list and keeps the others in order.
  EXPECT_EQ(object::objectState().drawList, (std::vector<int>{70, 500}));
  // The number is free again.
  errorCell = 0;
  MakeObjectBox(60, 1, 1, 1);
  EXPECT_EQ(errorCell, 0);
  // A reused number goes to the end of the draw list, not back to its old place.
  EXPECT_EQ(object::objectState().drawList, (std::vector<int>{70, 500, 60}));
}

}  // namespace
}  // namespace vexlor::testing
