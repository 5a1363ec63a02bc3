// The VXO reader and writer: round trips that must give the same bytes, hand-made files
// for the reader's rules, and damaged files, which are refused whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene3d/object/vxo.h"
#include "tests/scene3d/object/object_fixture.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"

namespace vexlor::testing {
namespace {

using namespace object;
using Bytes = std::vector<std::uint8_t>;

// Builds VXO images by hand, block by block.
struct Image {
  Bytes bytes;
  Image& i32(std::int32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + 4);
    return *this;
  }
  Image& raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
    return *this;
  }
  Image& str(const std::string& s) { return i32(std::int32_t(s.size())).raw(s.data(), s.size()); }
  Image& end() { return i32(0).i32(0); }
  Image& header(const char* magic = "MAGICVXO") { return str(magic).i32(1062).i32(0).i32(0); }
  // A block whose size is its payload's length.
  Image& block(std::int32_t code, const Bytes& payload) {
    i32(code).i32(std::int32_t(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return *this;
  }
  Image& block(std::int32_t code, const Image& payload) { return block(code, payload.bytes); }
  Image& blockI32(std::int32_t code, std::int32_t v) { return i32(code).i32(4).i32(v); }
  Image& blockStr(std::int32_t code, const std::string& s) { return block(code, Image().str(s)); }
};

Image emptyList() { return Image().end(); }

// A frame list with a name and nothing else.
Image namedFrame(const std::string& name) { return Image().blockStr(101, name).end(); }

// The offset of the first block header (code, size) at or after `from`; npos when none.
std::size_t findHeader(const Bytes& b, std::int32_t code, std::int32_t size, std::size_t from = 0) {
  std::int32_t want[2] = {code, size};
  for (std::size_t i = from; i + 8 <= b.size(); ++i)
    if (std::memcmp(b.data() + i, want, 8) == 0) return i;
  return std::string::npos;
}

void put32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// An object that uses every record and block kind: two limbs with meshes (one with a
// vertex declaration and frames stored in it), a limb without one, bones, textures,
// sub-materials, an effect name, flags away from their defaults, a keyframed and a baked
// animation, and custom data.
std::unique_ptr<Object> richObject() {
  auto o = std::make_unique<Object>();
  o->root = std::make_unique<Frame>();
  Frame& root = *o->root;
  setName(root.name, "root");
  root.baseTransform = maths3d::translation(1, 2, 3);
  root.offset = {0.5f, 0, 0};
  root.rotation = {0, 90, 0};
  root.scale = {2, 2, 2};

  root.mesh = std::make_unique<Mesh>();
  Mesh& m = *root.mesh;
  m.fvf = 0x112;
  m.vertexSize = 32;
  m.vertexCount = 4;
  for (int i = 0; i < 4 * 32; ++i) m.vertices.push_back(std::uint8_t(i * 7));
  m.indices = {0, 1, 2, 2, 3, 0};
  m.indexCount = 6;
  m.drawVertexCount = 4;
  m.drawPrimitiveCount = 2;
  Bone bone;
  setName(bone.name, "arm");
  bone.vertices = {1, 3};
  bone.weights = {0.25f, 0.75f};
  bone.offset = maths3d::scaling(3, 3, 3);
  m.bones = {bone, Bone{}};
  MeshTexture t;
  setName(t.fileName, "wood.png");
  t.colorOp = 4;
  t.addressU = 3;
  t.reserved = 77;
  m.textures = {t, MeshTexture{}};
  MultiMaterial mm;
  setName(mm.name, "bark");
  mm.material.power = 12;
  mm.startIndex = 3;
  mm.indexCount = 3;
  mm.primitiveCount = 1;
  m.multiMaterials = {mm};
  m.subMaterialMode = true;
  m.usesMaterial = true;
  m.material.specular = {0.5f, 0.5f, 0.5f, 1};
  m.wireframe = m.transparency = m.ghost = m.noLimbTransform = m.zBiasOn = true;
  m.lighting = m.culling = m.fog = m.ambient = m.visible = m.zRead = m.zWrite = false;
  m.ghostMode = 4;
  m.alphaTestMode = 1;
  m.zBiasSlope = 1.5f;
  m.zBiasDepth = -0.25f;
  m.block155 = 0x12345678;
  m.effectInUse = true;
  setName(m.effectName, "shine.fx");

  root.child = std::make_unique<Frame>();
  setName(root.child->name, "arm");
  root.child->sibling = std::make_unique<Frame>();
  Frame& leg = *root.child->sibling;
  setName(leg.name, "leg");
  leg.mesh = std::make_unique<Mesh>();
  Mesh& d = *leg.mesh;
  d.fvf = 0;
  d.vertexSize = 12;
  d.vertexCount = 3;
  d.vertices.assign(36, 0x3F);
  d.declaration[0] = {0, 0, gpu::DeclType::Float3, 0, gpu::DeclUsage::Position, 0};
  d.declaration[1] = gpu::kDeclEnd;
  d.frames.push_back(std::make_unique<Frame>());
  setName(d.frames[0]->name, "stored");
  d.frames[0]->child = std::make_unique<Frame>();
  setName(d.frames[0]->child->name, "stored child");

  o->animationSet = std::make_unique<AnimationSet>();
  setName(o->animationSet->name, "walk");
  o->animationSet->length = 40;
  o->animationSet->first = std::make_unique<Animation>();
  Animation& a = *o->animationSet->first;
  setName(a.name, "arm");
  a.positionKeys = {{0, {1, 2, 3}, {0.1f, 0, 0}}, {10, {2, 2, 3}, {}}};
  a.rotationKeys = {{0, {0, 0, 0, 1}}, {20, {0, 0.70710677f, 0, 0.70710677f}}};
  a.scaleKeys = {{5, {1, 1, 1}, {}}};
  a.matrixKeys = {{7, maths3d::rotationZ(1), {}}};
  a.next = std::make_unique<Animation>();
  Animation& baked = *a.next;
  setName(baked.name, "leg");
  baked.keyframed = 0;
  baked.frameIndex = {0, 1, 1, 0};
  baked.rowCount = 2;
  baked.perRowCount = 3;
  for (int i = 0; i < 6; ++i) baked.matrices.push_back(maths3d::translation(float(i), 0, 0));

  o->customData = {1, 2, 3, 4, 5};
  return o;
}

TEST(VxoFormat, RoundTripGivesTheSameBytesAndEveryRecordBack) {
  const std::unique_ptr<Object> original = richObject();
  const Bytes first = vxo::write(*original);
  const std::unique_ptr<Object> read = vxo::read(first.data(), first.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(vxo::write(*read), first);

  // The records themselves, so that the bytes are not merely both empty.
  ASSERT_TRUE(read->root && read->root->mesh);
  const Mesh& m = *read->root->mesh;
  EXPECT_STREQ(read->root->name.data(), "root");
  EXPECT_FLOAT_EQ(read->root->baseTransform.m[3][2], 3);
  EXPECT_FLOAT_EQ(read->root->rotation.y, 90);
  EXPECT_EQ(m.vertices, original->root->mesh->vertices);
  EXPECT_EQ(m.indices, original->root->mesh->indices);
  ASSERT_EQ(m.bones.size(), 2u);
  EXPECT_EQ(m.bones[0].vertices, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_FLOAT_EQ(m.bones[0].weights[1], 0.75f);
  ASSERT_EQ(m.textures.size(), 2u);
  EXPECT_STREQ(m.textures[0].fileName.data(), "wood.png");
  EXPECT_EQ(m.textures[0].addressU, 3);
  EXPECT_EQ(m.textures[0].reserved, 77);
  ASSERT_EQ(m.multiMaterials.size(), 1u);
  EXPECT_EQ(m.multiMaterials[0].startIndex, 3);
  EXPECT_TRUE(m.effectInUse);
  EXPECT_STREQ(m.effectName.data(), "shine.fx");
  EXPECT_EQ(m.block155, 0x12345678);
  EXPECT_TRUE(m.ghost && m.wireframe && !m.lighting && !m.zWrite);
  EXPECT_EQ(m.ghostMode, 4);

  ASSERT_TRUE(read->root->child && !read->root->child->mesh && read->root->child->sibling);
  const Mesh& d = *read->root->child->sibling->mesh;
  EXPECT_EQ(d.fvf, 0u);
  EXPECT_EQ(d.declaration[0].usage, gpu::DeclUsage::Position);
  ASSERT_EQ(d.frames.size(), 1u);
  ASSERT_TRUE(d.frames[0]->child);
  EXPECT_STREQ(d.frames[0]->child->name.data(), "stored child");
  EXPECT_FALSE(read->root->child->sibling->sibling);

  ASSERT_TRUE(read->animationSet && read->animationSet->first && read->animationSet->first->next);
  const Animation& a = *read->animationSet->first;
  ASSERT_EQ(a.rotationKeys.size(), 2u);
  EXPECT_EQ(a.rotationKeys[1].time, 20u);
  EXPECT_FLOAT_EQ(a.positionKeys[0].slope.x, 0.1f);
  const Animation& baked = *a.next;
  EXPECT_EQ(baked.keyframed, 0);
  EXPECT_EQ(baked.perRowCount, 3);
  ASSERT_EQ(baked.matrices.size(), 6u);
  EXPECT_FLOAT_EQ(baked.matrices[5].m[3][0], 5);
  EXPECT_EQ(read->customData, (Bytes{1, 2, 3, 4, 5}));
}

TEST(VxoFormat, FixedLayoutsWhoseSizeFieldsDoNotCoverWhatFollows) {
  const Bytes image = vxo::write(*richObject());
  // The declaration follows a size field of 4, and so do the stored frames' count and lists.
  const std::size_t decl = findHeader(image, 120, 4);
  ASSERT_NE(decl, std::string::npos);
  gpu::VertexElement first;
  std::memcpy(&first, image.data() + decl + 8, sizeof first);
  EXPECT_EQ(first.usage, gpu::DeclUsage::Position);
  const std::size_t stored = findHeader(image, 138, 4, decl);
  ASSERT_EQ(stored, decl + 8 + 520);
  std::int32_t count;
  std::memcpy(&count, image.data() + stored + 8, 4);
  EXPECT_EQ(count, 1);
  // Custom data: size S + 4, then S, then the bytes, then the end marker closing the file.
  const std::size_t custom = image.size() - 8 - 4 - 5 - 8;
  EXPECT_EQ(findHeader(image, 406, 9, custom), custom);
}

TEST(VxoFormat, LongSiblingChainsNeitherOverflowTheStackNorLoseLimbs) {
  constexpr int kFrames = 100000;
  Object o;
  o.root = std::make_unique<Frame>();
  Frame* last = o.root.get();
  for (int i = 1; i < kFrames; ++i) {
    last->sibling = std::make_unique<Frame>();
    last = last->sibling.get();
  }
  setName(last->name, "last");
  const Bytes image = vxo::write(o);
  std::unique_ptr<Object> read = vxo::read(image.data(), image.size());
  ASSERT_TRUE(read);
  read->buildLists();
  ASSERT_EQ(read->limbCount(), kFrames);
  EXPECT_STREQ(read->limbs.back()->name.data(), "last");
}

// ---- The reader's rules, on hand-made files ---------------------------------------------

TEST(VxoFormat, ReaderRulesOnHandMadeFiles) {
  const std::string longName(300, 'n');
  Bytes transform(64, 0);
  const Mat4 moved = maths3d::translation(4, 5, 6);
  std::memcpy(transform.data(), &moved, 64);

  // Lower-case magic, a version nobody checks, unknown blocks in every list and at the top,
  // a name cut to 255 with the block after it still found.
  Image frame;
  frame.i32(999).i32(3).raw("abc", 3);  // unknown code in a frame list
  frame.blockStr(101, longName);
  frame.block(102, transform);
  frame.block(103, Image().i32(777).i32(2).raw("zz", 2).blockI32(113, 0).end());
  frame.block(104, emptyList());
  frame.block(105, emptyList());
  frame.end();
  Image file;
  file.str("magicvxo").i32(7).i32(1).i32(2);
  file.block(1, frame);
  file.block(2, Image().i32(555).i32(1).raw("x", 1).blockStr(201, "set").end());
  file.i32(888).i32(2).raw("??", 2);  // unknown at the top level
  file.block(406, Image().i32(2).raw("hi", 2));
  file.end();

  std::unique_ptr<Object> o = vxo::read(file.bytes.data(), file.bytes.size());
  ASSERT_TRUE(o);
  ASSERT_TRUE(o->root);
  EXPECT_EQ(std::string(o->root->name.data()), std::string(255, 'n'));
  EXPECT_FLOAT_EQ(o->root->baseTransform.m[3][1], 5);
  ASSERT_TRUE(o->root->mesh);  // a list with an unknown block first still makes a mesh
  EXPECT_FALSE(o->root->child);
  EXPECT_FALSE(o->root->sibling);
  ASSERT_TRUE(o->animationSet);
  EXPECT_STREQ(o->animationSet->name.data(), "set");
  EXPECT_EQ(o->customData, (Bytes{'h', 'i'}));
}

TEST(VxoFormat, EmptyListsMakeNoRecords) {
  // The root's list starts with the end marker: no root frame, no animation set.
  Image file;
  file.header().block(1, emptyList()).block(2, emptyList()).end();
  std::unique_ptr<Object> o = vxo::read(file.bytes.data(), file.bytes.size());
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->root);
  EXPECT_FALSE(o->animationSet);

  // A frame without mesh, child or sibling writes three lists holding only end markers.
  Object one;
  one.root = std::make_unique<Frame>();
  const Bytes image = vxo::write(one);
  const std::size_t mesh = findHeader(image, 103, 8);
  ASSERT_NE(mesh, std::string::npos);
  EXPECT_EQ(findHeader(image, 104, 8, mesh), mesh + 16);
  EXPECT_EQ(findHeader(image, 105, 8, mesh), mesh + 32);
}

// ---- Damaged files ------------------------------------------------------------------------

TEST(VxoFormat, EveryTruncationOfTheTreeIsRefused) {
  const Bytes image = vxo::write(*richObject());
  // Past the animation set only the optional custom-data block and the end marker remain;
  // before that every cut leaves some list open.
  const std::size_t treeEnd = image.size() - (8 + 4 + 5) - 8;
  for (std::size_t n = 0; n < treeEnd; ++n)
    ASSERT_FALSE(vxo::read(image.data(), n)) << "cut at " << n;
  EXPECT_TRUE(vxo::read(image.data(), image.size()));
}

struct Damage {
  const char* what;
  void (*apply)(Bytes& image);
};

// Each damage keeps every block boundary readable, so only the check named refuses it.
const Damage kDamages[] = {
    {"bad magic", [](Bytes& b) { b[4] = 'X'; }},
    {"magic of another length", [](Bytes& b) { put32(b, 0, 7); }},
    {"index past the vertices",
     [](Bytes& b) {
       const std::size_t at = findHeader(b, 116, 12);
       put32(b, at + 8, 0x00040000);  // indices 0 and 4 of a 4-vertex mesh
     }},
    {"bone vertex past the vertices", [](Bytes& b) { put32(b, findHeader(b, 303, 8) + 12, 4); }},
    {"vertex count larger than the data", [](Bytes& b) { put32(b, findHeader(b, 113, 4) + 8, 0x7FFFFFFF); }},
    {"negative vertex size", [](Bytes& b) { put32(b, findHeader(b, 112, 4) + 8, -32); }},
    {"vertex format larger than the vertex size", [](Bytes& b) { put32(b, findHeader(b, 111, 4) + 8, 0x152); }},
    {"index count beyond the file", [](Bytes& b) { put32(b, findHeader(b, 114, 4) + 8, 0x40000000); }},
    {"string longer than the file", [](Bytes& b) { put32(b, findHeader(b, 101, 8) + 8, 0x7FFFFFF0); }},
    {"negative string length", [](Bytes& b) { put32(b, findHeader(b, 101, 8) + 8, -1); }},
    {"bone count beyond the file", [](Bytes& b) { put32(b, findHeader(b, 121, 4) + 8, 100000000); }},
    {"key count beyond the file", [](Bytes& b) { put32(b, findHeader(b, 214, 4) + 8, 50000000); }},
    {"negative key count", [](Bytes& b) { put32(b, findHeader(b, 212, 4) + 8, -2); }},
    {"stored frame count beyond the file", [](Bytes& b) { put32(b, findHeader(b, 138, 4, findHeader(b, 120, 4)) + 8, 1 << 28); }},
    {"baked table larger than the file", [](Bytes& b) { put32(b, findHeader(b, 403, 4) + 8, 0x7FFFFFFF); }},
    // Found by the fuzzer: a negative per-row count with the table left out was taken, and
    // the image written from it could not be read again.
    {"negative baked per-row count, no table",
     [](Bytes& b) {
       put32(b, findHeader(b, 404, 4) + 8, -1);
       put32(b, findHeader(b, 405, 384), 4244);
     }},
    {"unknown block larger than the file", [](Bytes& b) { put32(b, findHeader(b, 111, 4), 4242); put32(b, findHeader(b, 4242, 4) + 4, 1 << 30); }},
    {"negative unknown block size", [](Bytes& b) { put32(b, findHeader(b, 117, 4), 4243); put32(b, findHeader(b, 4243, 4) + 4, -8); }},
};

TEST(VxoFormat, DamagedFilesAreRefusedWhole) {
  const Bytes good = vxo::write(*richObject());
  ASSERT_TRUE(vxo::read(good.data(), good.size()));
  for (const Damage& d : kDamages) {
    Bytes image = good;
    d.apply(image);
    ASSERT_NE(image, good) << d.what;
    EXPECT_FALSE(vxo::read(image.data(), image.size())) << d.what;
  }
}

// Found by the fuzzer: vertices of no size under a declaration without elements let a
// vertex count of any size through with no data behind it, and everything that walks the
// vertices then ran for billions of rounds.
TEST(VxoFormat, VerticesWithoutSizeAreRefused) {
  Bytes declaration(520, 0);
  std::memcpy(declaration.data(), &gpu::kDeclEnd, sizeof gpu::kDeclEnd);
  auto file = [&](std::int32_t count) {
    Image mesh;
    mesh.blockI32(111, 0).blockI32(112, 0).blockI32(113, count).blockI32(114, 0);
    mesh.i32(120).i32(4).raw(declaration.data(), declaration.size());
    mesh.end();
    Image frame;
    frame.block(103, mesh).end();
    Image image;
    image.header().block(1, frame).block(2, emptyList()).end();
    return image.bytes;
  };
  const Bytes empty = file(0), endless = file(0x7FFFFFFF);
  EXPECT_TRUE(vxo::read(empty.data(), empty.size()));
  EXPECT_FALSE(vxo::read(endless.data(), endless.size()));
}

// Stored frames nest meshes that nest frames again: deep nesting is refused, not recursed.
TEST(VxoFormat, DeeplyNestedStoredFramesAreRefused) {
  Image inner = namedFrame("deepest");
  for (int level = 0; level < 2000; ++level) {
    Image mesh;
    mesh.i32(138).i32(4).i32(1).raw(inner.bytes.data(), inner.bytes.size()).end();
    inner = Image().block(103, mesh).end();
  }
  Image file;
  file.header().block(1, inner).block(2, emptyList()).end();
  EXPECT_FALSE(vxo::read(file.bytes.data(), file.bytes.size()));
}

// ---- Through the commands ---------------------------------------------------------------

class VxoFiles : public ObjectTest {};

TEST_F(VxoFiles, SavedLoadedAndSavedAgainGivesTheSameFile) {
  MakeObjectBox(1, 10, 20, 30);
  MakeObjectSphere(2, 4, 6, 8);
  get(1)->root->child = std::make_unique<object::Frame>();
  object::setName(get(1)->root->child->name, "lid");
  get(1)->root->child->mesh = object::copyMesh(rootMesh(2));
  get(1)->customData = {9, 8, 7};
  SaveObject(path("box.vxo").c_str(), 1);
  ASSERT_EQ(errorCell, 0);
  LoadObject(path("box.vxo").c_str(), 3);
  ASSERT_EQ(errorCell, 0);
  ASSERT_EQ(ObjectExist(3), 1);
  EXPECT_EQ(get(3)->limbCount(), 2);
  EXPECT_EQ(get(3)->meshCount(), 2);
  SaveObject(path("again.VXO").c_str(), 3);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(readBytes(path("again.VXO")), readBytes(path("box.vxo")));
}

TEST_F(VxoFiles, SaveRefusesBadNamesAndExistingFiles) {
  MakeObjectTriangle(1, 0, 0, 0, 1, 0, 0, 1, 1, 0);
  writeBytes(path("taken.vxo"), {1, 2, 3});
  struct Case {
    std::string file;
    int object, code;
  } cases[] = {
      {"a", 1, 7030},  // shorter than the extension: refused, nothing read before it
      {"", 1, 7030},
      {path("model.vx"), 1, 7030},
      {path("model.x"), 1, 7030},
      {path("taken.vxo"), 1, 106},
      {path("free.vxo"), 2, 7008},
      {path("free.vxo"), 0, 7006},
  };
  for (const Case& c : cases) {
    errorCell = 0;
    SaveObject(c.file.c_str(), c.object);
    EXPECT_EQ(errorCell, c.code) << c.file;
  }
  EXPECT_EQ(readBytes(path("taken.vxo")), (Bytes{1, 2, 3}));
  EXPECT_FALSE(fs::exists(path("free.vxo")));
}

TEST_F(VxoFiles, LoadingByExtension) {
  writeBytes(path("ship.x"), {'x', 'o', 'f'});
  writeBytes(path("ship.foo"), {1});
  Image noRoot;
  noRoot.header().block(1, emptyList()).block(2, emptyList()).end();
  writeBytes(path("empty.vxo"), noRoot.bytes);
  struct Case {
    std::string file;
    int code;
  } cases[] = {
      {path("missing.vxo"), 105},
      {path("missing.x"), 105},
      {path("missing.md3"), 7018},  // not looked for first: the converter fails instead
      {path("ship.x"), 7018},       // no converter in this build: refused, never silent
      {path("ship.foo"), 7018},
      {path("empty.vxo"), 7018},    // no root frame
  };
  for (const Case& c : cases) {
    errorCell = 0;
    LoadObject(c.file.c_str(), 4);
    EXPECT_EQ(errorCell, c.code) << c.file;
    EXPECT_EQ(ObjectExist(4), 0) << c.file;
  }
  errorCell = 0;
  LoadObject(path("ship.x").c_str(), 0);
  EXPECT_EQ(errorCell, 7006);
}

TEST_F(VxoFiles, SetUpBindsBonesAndAnimationsToTheFirstLimbOfTheirName) {
  std::unique_ptr<Object> records = richObject();
  Frame& leg = *records->root->child->sibling;
  leg.sibling = std::make_unique<Frame>();
  setName(leg.sibling->name, "arm");  // a second limb of that name, later in limb order
  Object* o = installLoadedObject(7, std::move(records));
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->limbCount(), 4);
  Frame* arm = o->limbs[1];
  ASSERT_STREQ(arm->name.data(), "arm");
  const Mesh& m = *o->root->mesh;
  ASSERT_EQ(m.boneFrames.size(), 2u);
  EXPECT_EQ(m.boneFrames[0], arm);
  EXPECT_EQ(m.boneMatrices[0], &arm->combined);
  EXPECT_EQ(m.boneFrames[1], nullptr);  // no limb of its (empty) name
  EXPECT_EQ(o->animationSet->first->frame, arm);
  EXPECT_EQ(o->animationSet->first->next->frame, o->limbs[2]);
  EXPECT_FLOAT_EQ(o->setUpSize, o->radius);  // loaded objects are framed by their bounds
}

TEST_F(VxoFiles, TexturesComeFromTheModelsFolder) {
  EXPECT_EQ(object::textureFolder("models/ships/ship.vxo"), "models/ships/");
  EXPECT_EQ(object::textureFolder("models\\ship.x"), "models\\");
  EXPECT_EQ(object::textureFolder("ship.vxo"), "");
  // MDL models unpack their skins to the temporary media folder: the engine's own when it
  // has one.
  CoreData* core = GetCoreData();
  std::snprintf(core->mediaFolder, sizeof core->mediaFolder, "%s", folder.string().c_str());
  EXPECT_EQ(object::textureFolder("models/ship.MDL"), folder.string() + "/");
  core->mediaFolder[0] = 0;
  const char* tmp = std::getenv("TMPDIR");
  const std::string saved = tmp ? tmp : "";
  setenv("TMPDIR", folder.c_str(), 1);
  const std::string temporary = object::textureFolder("ship.mdl");
  if (tmp)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(temporary, (folder / "vxldata").string() + "/");
  ASSERT_TRUE(fs::is_directory(temporary));
  EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(VxoFiles, ADamagedFileChangesNothing) {
  MakeObjectBox(1, 1, 1, 1);
  SaveObject(path("box.vxo").c_str(), 1);
  Bytes damaged = readBytes(path("box.vxo"));
  put32(damaged, findHeader(damaged, 116, 72) + 8, 0x00300000);  // index 48 of 24 vertices
  writeBytes(path("bad.vxo"), damaged);
  const std::size_t tableSize = object::objectTableSize();
  const std::vector<int> drawList = object::objectState().drawList;

  LoadObject(path("bad.vxo").c_str(), 2);
  EXPECT_EQ(errorCell, 7018);
  EXPECT_EQ(ObjectExist(2), 0);
  EXPECT_EQ(object::objectTableSize(), tableSize);
  EXPECT_EQ(object::objectState().drawList, drawList);

  // Loading onto a taken number is refused before the file is read.
  errorCell = 0;
  LoadObject(path("box.vxo").c_str(), 1);
  EXPECT_EQ(errorCell, 7007);
  EXPECT_EQ(get(1)->meshCount(), 1);
}

}  // namespace
}  // namespace vexlor::testing
