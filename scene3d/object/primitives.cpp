// Primitive meshes: objects of one limb whose mesh is filled here, vertex by vertex. The
// counts, positions, normals and texture coordinates are exactly these; saved models and
// programs depend on them.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "image/image_module.h"
#include "platform/gpu/resources.h"
#include "scene3d/object/object_store.h"
#include "vexlor/primitives.h"

namespace vexlor {

using namespace object;

namespace {

constexpr std::uint32_t kFvfPlain = 0x112;    // position, normal, one texture coordinate set
constexpr std::uint32_t kFvfColored = 0x152;  // the same with a diffuse colour
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

struct PlainVertex {
  Vec3 position, normal;
  float u, v;
};
struct ColoredVertex {
  Vec3 position, normal;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(PlainVertex) == 32 && sizeof(ColoredVertex) == 36);

// The new object: one root frame of that name with an empty mesh, under a free number.
// Null (after 7006 or 7007) when the number cannot take it; null without an error when
// the records cannot be had.
Object* makeShell(int n, const char* frameName) {
  // objectMustNotExist raises 7006 or 7007 itself, so a taken or illegal number returns here with
  // nothing allocated.
  if (!objectMustNotExist(n)) return nullptr;
  try {
    auto o = std::make_unique<Object>();
    o->root = std::make_unique<Frame>();
    setName(o->root->name, frameName);
    o->root->mesh = std::make_unique<Mesh>();
    // The object only enters the table and the draw list here, after all its records exist;
    // storeObject gives null when the table cannot grow.
    return storeObject(n, std::move(o));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Copies the built vertices byte for byte into the mesh, which is why each vertex struct has a
// fixed size with no padding; for the box, 24 vertices × 32 bytes give 768 bytes.
template <typename Vertex>
void fill(Mesh& m, std::uint32_t fvf, std::int32_t primitiveType, const std::vector<Vertex>& vertices,
          const std::vector<std::uint16_t>& indices, std::int32_t primitives) {
  m.fvf = fvf;
  m.vertexSize = std::int32_t(sizeof(Vertex));
  m.vertexCount = std::int32_t(vertices.size());
  m.vertices.resize(vertices.size() * sizeof(Vertex));
  // An empty vector may have no data pointer, so the copy is skipped rather than given one.
  if (!vertices.empty()) std::memcpy(m.vertices.data(), vertices.data(), m.vertices.size());
  m.indices = indices;
  m.indexCount = std::int32_t(indices.size());
  m.primitiveType = primitiveType;
  m.drawVertexCount = m.vertexCount;
  // The primitive count is the caller's, not worked out from the indices, and the whole mesh is
  // drawn.
  m.drawPrimitiveCount = primitives;
}

// The common end: set-up with the size, the collision shape, the textures removed (one
// empty stage).
void finish(Object& o, float size, int collisionShape) {
  // Set-up zeroes position and rotation and sets the set-up size from the given size, so anything
  // a primitive changes in its placement must come after this call.
  setUpObject(o, size);
  o.collisionShape = collisionShape;
  // Whatever stages set-up left are replaced by exactly one empty stage per mesh.
  for (Mesh* m : o.meshes) m->textures.assign(1, MeshTexture{});
}

// Builds the mesh with `build`, which may fail for want of memory: then the number is
// freed again and `failCode` raised.
template <typename Build>
bool build(int n, Object& o, int failCode, Build&& buildMesh) {
  try {
    buildMesh(*o.root->mesh);
    return true;
  } catch (const std::bad_alloc&) {
    // Frees the number again, runs its destroy callbacks and drops it from the draw list, so a
    // failed build leaves no half-made object.
    destroyObject(n);
    RaiseRuntimeError(failCode);
    return false;
  }
}

// Positions and normals of a mesh through a matrix (normals renormalized).
void transformVertices(Mesh& m, const Mat4& matrix) {
  // A value of -1 means the mesh has no such field, and that field is then left alone.
  int position = -1, normal = -1;
  if (m.fvf) {
    // Positions sit at offset 0 in an fvf layout; those of the XyzRhw kind are not moved.
    if ((m.fvf & gpu::kFvfPositionMask) != gpu::kFvfXyzRhw) position = 0;
    normal = fvfNormalOffset(m.fvf);
  } else {
    // A declaration is read up to its 0xFF end entry, and only the first float3 position and
    // normal of stream 0 and usage index 0 are used.
    for (const gpu::VertexElement& e : m.declaration) {
      if (e.stream == 0xFF) break;
      if (e.stream != 0 || e.type != gpu::DeclType::Float3 || e.usageIndex != 0) continue;
      if (e.usage == gpu::DeclUsage::Position && position < 0) position = e.offset;
      if (e.usage == gpu::DeclUsage::Normal && normal < 0) normal = e.offset;
    }
  }
  const std::size_t stride = std::size_t(m.vertexSize);
  for (int i = 0; i < m.vertexCount; ++i) {
    std::uint8_t* v = m.vertices.data() + std::size_t(i) * stride;
    Vec3 p;
    // A field that would run past the end of the vertex is skipped.
    if (position >= 0 && std::size_t(position) + sizeof p <= stride) {
      std::memcpy(&p, v + position, sizeof p);
      p = maths3d::transformCoord(p, matrix);
      std::memcpy(v + position, &p, sizeof p);
    }
    if (normal >= 0 && std::size_t(normal) + sizeof p <= stride) {
      std::memcpy(&p, v + normal, sizeof p);
      // Scaling changes a normal's length, so each is normalized after the transform.
      p = maths3d::normalize(maths3d::transformNormal(p, matrix));
      std::memcpy(v + normal, &p, sizeof p);
    }
  }
  // The transformed vertices become the rest copy, so the moved shape is the one later changes
  // start from.
  m.restVertices = m.vertices;
}

// Stage 0 of every mesh shows the image (none for 0).
void textureWithImage(Object& o, int imageNumber) {
  for (Mesh* m : o.meshes) {
    MeshTexture t;
    if (imageNumber) {
      t.image = imageNumber;
      t.texture = image::imageTexture(imageNumber);
      // The stage shows texture times colour only when the image gave a texture; otherwise the
      // saved operation stays.
      if (t.texture) {
        t.colorOp = 4;
        t.colorArg = 2;
      }
      setName(t.fileName, image::imageFileName(imageNumber));
      m->usesMaterial = false;
    }
    // Each mesh ends with exactly one stage, and it is empty when the image number is 0.
    m->textures.assign(1, t);
  }
  o.changed = true;
}

}  // namespace

void MakeObjectTriangle(int n, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                        float y3, float z3) {
  Object* o = makeShell(n, "triangle");
  if (!o) return;
  const bool made = build(n, *o, kMeshMemoryFailed, [&](Mesh& m) {
    const Vec3 normal{0, 0, -1};
    // One triangle with no indices: three vertices facing -z, drawn as one primitive.
    fill<PlainVertex>(m, kFvfPlain, 4,
                      {{{x1, y1, z1}, normal, 0, 0}, {{x2, y2, z2}, normal, 1, 0}, {{x3, y3, z3}, normal, 1, 1}},
                      {}, 1);
    // With culling off, the triangle shows from both sides.
    m.culling = false;
  });
  // The size is the x span of the first two corners: x1 = -1 and x2 = 3 give 4, and it is negative
  // when x2 is left of x1.
  if (made) finish(*o, x2 - x1, 2);
}

void MakeObjectPlane(int n, float width, float height) {
  Object* o = makeShell(n, "plane");
  if (!o) return;
  // Half extents around the origin: a width of 10 and a height of 4 give a = 5, b = 2 and a size
  // of 3.5.
  const float a = width / 2, b = height / 2;
  const bool made = build(n, *o, kMeshMemoryFailed, [&](Mesh& m) {
    const Vec3 z{0, 0, 1};
    // Six vertices and no indices, so the two triangles repeat the shared corners.
    fill<PlainVertex>(m, kFvfPlain, 4,
                      {{{-a, b, 0}, z, 1, 0},
                       {{a, b, 0}, z, 0, 0},
                       {{-a, -b, 0}, z, 1, 1},
                       {{a, b, 0}, z, 0, 0},
                       {{a, -b, 0}, z, 0, 1},
                       {{-a, -b, 0}, z, 1, 1}},
                      {}, 2);
    m.culling = false;
  });
  if (!made) return;
  finish(*o, (a + b) / 2, 2);
  // Set at this point because set-up zeroed the rotation; the world matrix is rebuilt so the turn
  // takes effect at once.
  o->rotation.y = 180;
  rebuildWorldMatrix(*o);
}

namespace {

// The box's and the pyramid's six faces: two triangles of four vertices each.
std::vector<std::uint16_t> faceIndices() {
  std::vector<std::uint16_t> out;
  // Each group of four vertices k..k+3 gives the triangles k,k+1,k+2 and k+2,k+3,k: 36 indices in
  // all.
  for (std::uint16_t k = 0; k < 24; k += 4)
    out.insert(out.end(), {k, std::uint16_t(k + 1), std::uint16_t(k + 2), std::uint16_t(k + 2),
                           std::uint16_t(k + 3), k});
  return out;
}

}  // namespace

void MakeObjectBox(int n, float width, float height, float depth) {
  Object* o = makeShell(n, "box");
  if (!o) return;
  const float x0 = -width / 2, x1 = width / 2, y0 = -height / 2, y1 = height / 2;
  const float z0 = -depth / 2, z1 = depth / 2;
  const bool made = build(n, *o, kMeshMemoryFailed, [&](Mesh& m) {
    const Vec3 front{0, 0, -1}, back{0, 0, 1}, top{0, 1, 0}, bottom{0, -1, 0}, right{1, 0, 0},
        left{-1, 0, 0};
    // Four vertices per face, each face with its own normal, so the edges stay sharp; 24 vertices
    // and 12 triangles.
    fill<PlainVertex>(m, kFvfPlain, 4,
                      {{{x0, y1, z0}, front, 0, 0}, {{x1, y1, z0}, front, 1, 0},
                       {{x1, y0, z0}, front, 1, 1}, {{x0, y0, z0}, front, 0, 1},
                       {{x0, y1, z1}, back, 1, 0},  {{x0, y0, z1}, back, 1, 1},
                       {{x1, y0, z1}, back, 0, 1},  {{x1, y1, z1}, back, 0, 0},
                       {{x0, y1, z1}, top, 0, 0},   {{x1, y1, z1}, top, 1, 0},
                       {{x1, y1, z0}, top, 1, 1},   {{x0, y1, z0}, top, 0, 1},
                       {{x0, y0, z1}, bottom, 0, 1}, {{x0, y0, z0}, bottom, 0, 0},
                       {{x1, y0, z0}, bottom, 1, 0}, {{x1, y0, z1}, bottom, 1, 1},
                       {{x1, y1, z0}, right, 0, 0}, {{x1, y1, z1}, right, 1, 0},
                       {{x1, y0, z1}, right, 1, 1}, {{x1, y0, z0}, right, 0, 1},
                       {{x0, y1, z0}, left, 1, 0},  {{x0, y0, z0}, left, 1, 1},
                       {{x0, y0, z1}, left, 0, 1},  {{x0, y1, z1}, left, 0, 0}},
                      faceIndices(), 12);
  });
  // Depth plays no part in the size: a width of 2 and a height of 4 give (1 + 2) / 2 = 1.5.
  if (made) finish(*o, (width / 2 + height / 2) / 2, 2);
}

void MakeObjectPyramid(int n, float size) {
  Object* o = makeShell(n, "pyramid");
  if (!o) return;
  const float s = size / 2;
  const Vec3 apex{0, s, 0};
  const bool made = build(n, *o, kMeshMemoryFailed, [&](Mesh& m) {
    const Vec3 front{0, 0, -1}, back{0, 0, 1}, top{0, 1, 0}, bottom{0, -1, 0}, right{1, 0, 0},
        left{-1, 0, 0};
    // The box's 24-vertex layout is kept so that faceIndices fits: the side faces repeat the apex,
    // the top group lies entirely at the apex, and every face keeps an axis-aligned normal.
    fill<ColoredVertex>(m, kFvfColored, 4,
                        {{apex, front, kWhite, 0, 0},          {apex, front, kWhite, 1, 0},
                         {{s, -s, -s}, front, kWhite, 1, 1},   {{-s, -s, -s}, front, kWhite, 0, 1},
                         {apex, back, kWhite, 1, 0},           {{-s, -s, s}, back, kWhite, 1, 1},
                         {{s, -s, s}, back, kWhite, 0, 1},     {apex, back, kWhite, 0, 0},
                         {apex, top, kWhite, 0, 0},            {apex, top, kWhite, 1, 0},
                         {apex, top, kWhite, 1, 1},            {apex, top, kWhite, 0, 1},
                         {{-s, -s, s}, bottom, kWhite, 0, 1},  {{-s, -s, -s}, bottom, kWhite, 0, 0},
                         {{s, -s, -s}, bottom, kWhite, 1, 0},  {{s, -s, s}, bottom, kWhite, 1, 1},
                         {apex, right, kWhite, 0, 0},          {apex, right, kWhite, 1, 0},
                         {{s, -s, s}, right, kWhite, 1, 1},    {{s, -s, -s}, right, kWhite, 0, 1},
                         {apex, left, kWhite, 1, 0},           {{-s, -s, -s}, left, kWhite, 1, 1},
                         {{-s, -s, s}, left, kWhite, 0, 1},    {apex, left, kWhite, 0, 0}},
                        faceIndices(), 12);
  });
  if (made) finish(*o, s, 2);
}

void MakeObjectSphere(int n, float size, int rings, int segments) {
  // 16-bit indices reach 65536 vertices; fewer than one ring or segment is no shape at all.
  // Either is refused before the number is taken.
  if (!validNumber(n)) return RaiseRuntimeError(kObjectNumberIllegal);
  if (findObject(n)) return RaiseRuntimeError(kObjectExists);
  // The product is worked out in 64 bits so large counts cannot overflow; 255 × 255 gives 256 ×
  // 256 = 65536 vertices and passes, while 256 rings give 257 × 256 and are refused.
  if (rings < 1 || segments < 1 ||
      (std::int64_t(rings) + 1) * (std::int64_t(segments) + 1) > 65536)
    return RaiseRuntimeError(kSphereMemoryFailed);
  // makeShell repeats the number checks, which have already passed.
  Object* o = makeShell(n, "sphere");
  if (!o) return;
  const float r = size / 2;
  const float pi = 3.14159265358979f;
  const bool made = build(n, *o, kSphereMemoryFailed, [&](Mesh& m) {
    std::vector<PlainVertex> vertices;
    vertices.reserve(std::size_t(rings + 1) * std::size_t(segments + 1));
    // A grid of (rings + 1) × (segments + 1) vertices: each pole has one copy per column, and the
    // seam column repeats the first so that u can run from 1 down to 0.
    for (int j = 0; j <= rings; ++j) {
      const float phi = float(j) * pi / float(rings);
      for (int k = 0; k <= segments; ++k) {
        const float theta = float(k) * 2 * pi / float(segments);
        // phi goes from 0 at the top (y = r) to pi at the bottom.
        const Vec3 d{std::sin(theta) * std::sin(phi), std::cos(phi), std::cos(theta) * std::sin(phi)};
        vertices.push_back({{d.x * r, d.y * r, d.z * r}, maths3d::normalize(d),
                            1 - float(k) / float(segments), float(j) / float(rings)});
      }
    }
    std::vector<std::uint16_t> indices;
    indices.reserve(2 * std::size_t(rings) * std::size_t(segments + 1));
    for (int j = 0; j < rings; ++j)
      for (int k = 0; k <= segments; ++k) {
        // Each column adds a vertex of row j and the one below it in row j + 1; the last index is
        // (rings + 1)(segments + 1) - 1, which fits in 16 bits because of the limit above.
        const int v = j * (segments + 1) + k;
        indices.push_back(std::uint16_t(v));
        indices.push_back(std::uint16_t(v + segments + 1));
      }
    // With rings 2 and segments 3 there are 2 × 2 × 4 = 16 indices and 14 primitives.
    const std::int32_t primitives = std::int32_t(indices.size()) - 2;
    fill(m, kFvfPlain, 5, vertices, indices, primitives);
  });
  // The sphere passes its radius as the size and takes collision shape 1.
  if (made) finish(*o, r, 1);
}

void MakeObjectCylinder(int n, float size) {
  Object* o = makeShell(n, "cylinder");
  if (!o) return;
  const float r = size / 2;
  const bool made = build(n, *o, kMeshMemoryFailed, [&](Mesh& m) {
    std::vector<PlainVertex> vertices;
    // 31 columns of two vertices, top and bottom, make 62 vertices and 60 primitives, with no
    // caps; u runs from 1 down.
    for (int i = 0; i <= 30; ++i) {
      const float theta = float(i) * 0.20943952f;
      const float x = std::sin(theta) * r, z = std::cos(theta) * r;
      const Vec3 normal = maths3d::normalize(Vec3{x, 0, z});
      const float u = 1 - float(i) * 0.033333335f;
      vertices.push_back({{x, r, z}, normal, u, 0});
      vertices.push_back({{x, -r, z}, normal, u, 1});
    }
    fill(m, kFvfPlain, 5, vertices, {}, 60);
  });
  // Unlike the sphere and cone, the cylinder passes its full size rather than its radius.
  if (made) finish(*o, size, 2);
}

void MakeObjectCone(int n, float size) {
  Object* o = makeShell(n, "cone");
  if (!o) return;
  const float r = size / 2;
  const bool made = build(n, *o, kMeshMemoryFailed, [&](Mesh& m) {
    // How far the side normals lean up: the side rises two units for every unit of radius.
    const float slope = (90 - std::atan(size / r) / 0.017453292f) / 90;
    std::vector<PlainVertex> vertices;
    // The first 11 steps each add an apex and a base vertex (22 vertices), and the last adds one
    // base vertex only, index 22; the base is left open.
    for (int k = 0; k <= 11; ++k) {
      const float theta = float(k) * 0.5711987f;
      const float x = std::sin(theta) * r, z = std::cos(theta) * r;
      const Vec3 normal = maths3d::normalize(Vec3{x, slope, z});
      if (k < 11) {
        const float u = 1 - float(k) * 0.09090909f;
        vertices.push_back({{0, r, 0}, normal, u, 0});
        vertices.push_back({{x, -r, z}, normal, u, 1});
      } else {
        vertices.push_back({{x, -r, z}, normal, 0, 1});
      }
    }
    std::vector<std::uint16_t> indices;
    // Triangle k joins apex 2k, base 2k+1 and the next base 2k+3, so k = 0 gives 0, 1, 3.
    for (std::uint16_t k = 0; k < 10; ++k)
      indices.insert(indices.end(), {std::uint16_t(2 * k), std::uint16_t(2 * k + 1), std::uint16_t(2 * k + 3)});
    // The eleventh triangle uses the final lone base vertex, for 33 indices and 11 primitives.
    indices.insert(indices.end(), {20, 21, 22});
    fill(m, kFvfPlain, 4, vertices, indices, 11);
  });
  if (made) finish(*o, r, 1);
}

void MakeObjectFromMesh(int n, int mesh, int imageNumber) {
  // Both checks run before makeShell, so a missing mesh leaves the number free and raises 7003.
  if (!objectMustNotExist(n)) return;
  const Mesh* source = meshMustExist(mesh);
  if (!source) return;
  Object* o = makeShell(n, "mesh");
  if (!o) return;
  try {
    // The copy replaces the empty mesh the shell was given.
    o->root->mesh = copyMesh(*source);
  } catch (const std::bad_alloc&) {
    destroyObject(n);
    return RaiseRuntimeError(kMeshMemoryFailed);
  }
  // No size is given, so the set-up size is the bounding radius; texturing after set-up replaces
  // the stages it leaves.
  setUpObject(*o, std::nullopt);
  textureWithImage(*o, imageNumber);
}

void MakeObjectFromLimb(int n, int sourceNumber, int limb, int mode) {
  if (!objectMustNotExist(n)) return;
  Object* source = nullptr;
  Frame* from = limbMustExist(sourceNumber, limb, &source);
  // A null result covers both a failed check and an instance source, which passes the checks but
  // has no limb frame.
  if (!from) return;
  if (source->moved) rebuildWorldMatrix(*source);
  // The frame matrices are refreshed so the limb's combined matrix is current before it is used.
  updateFrameMatrices(*source);
  Object* o = makeShell(n, "limbmesh");
  if (!o) return;
  try {
    if (mode != 1) {
      // The limb's mesh where the limb and the source's scale and rotation put it.
      o->root->mesh.reset();
      if (from->mesh) {
        o->root->mesh = copyMesh(*from->mesh);
        const Mat4 scaleRotation = maths3d::multiply(
            maths3d::scaling(source->scale.x, source->scale.y, source->scale.z), rotationOf(*source));
        // The limb's combined matrix is combined with the source's scale and rotation; the
        // source's position plays no part.
        transformVertices(*o->root->mesh, maths3d::multiply(from->combined, scaleRotation));
      }
    } else {
      // The limb and the limbs below it, under the new root. The starting limb's mesh (or,
      // when it has none, the largest mesh below it) moves up to the root, so it is drawn
      // once.
      o->root->child = copySubtree(*from);
      Frame* top = o->root->child.get();
      Mesh* largest = nullptr;
      Frame* owner = nullptr;
      // The search starts below the top limb, and a strictly larger vertex count is needed, so on
      // a tie the first mesh found stays.
      forEachFrame(top->child.get(), [&](Frame& f) {
        if (f.mesh && (!largest || f.mesh->vertexCount > largest->vertexCount)) {
          largest = f.mesh.get();
          owner = &f;
        }
      });
      // Moving the mesh leaves its old frame without one, so it is drawn only at the root.
      if (top->mesh)
        o->root->mesh = std::move(top->mesh);
      else if (owner)
        o->root->mesh = std::move(owner->mesh);
      else
        o->root->mesh.reset();
      // Bones stay only where the copy has a frame of their name.
      o->buildLists();
      const FrameNames names(*o);
      for (Mesh* m : o->meshes) {
        std::vector<Bone> kept;
        for (Bone& b : m->bones)
          if (names.find(b.name)) kept.push_back(std::move(b));
        m->bones = std::move(kept);
      }
      // The animations of the copied limbs, by their matrix keys.
      if (source->animationSet) {
        auto set = std::make_unique<AnimationSet>();
        set->name = source->animationSet->name;
        set->length = source->animationSet->length;
        Animation* last = nullptr;
        for (const Animation* a = source->animationSet->first.get(); a; a = a->next.get()) {
          // Only animations whose frame name exists in the copy are kept, in their source order,
          // through the tail pointer.
          if (!names.find(a->name)) continue;
          auto copy = std::make_unique<Animation>();
          copy->name = a->name;
          // Only the matrix keys are copied into each animation.
          copy->matrixKeys = a->matrixKeys;
          Animation* added = copy.get();
          if (last)
            last->next = std::move(copy);
          else
            set->first = std::move(copy);
          last = added;
        }
        o->animationSet = std::move(set);
      }
    }
  } catch (const std::bad_alloc&) {
    destroyObject(n);
    return RaiseRuntimeError(kMeshMemoryFailed);
  }
  // Set-up binds the kept bones and links each copied animation to its frame by name.
  setUpObject(*o, std::nullopt);
}

void MakeObjectNewMesh(int n, int vertexFormat, int vertexCount, int indexCount) {
  // The object must already exist; its whole frame tree is replaced by one root with a zero-filled
  // mesh.
  Object* o = objectMustExist(n);
  if (!o) return;
  const std::uint32_t fvf = std::uint32_t(vertexFormat);
  // A size of 0 means the format gives no vertex size, and it is refused with the same 7002 as
  // negative counts.
  const std::uint32_t size = gpu::fvfVertexSize(fvf);
  if (size == 0 || vertexCount < 0 || indexCount < 0) return RaiseRuntimeError(kMeshMemoryFailed);
  std::unique_ptr<Frame> root;
  try {
    root = std::make_unique<Frame>();
    root->mesh = std::make_unique<Mesh>();
    Mesh& m = *root->mesh;
    m.fvf = fvf;
    m.vertexSize = std::int32_t(size);
    m.vertexCount = vertexCount;
    // Zero-filled: three vertices of 32 bytes give 96 bytes.
    m.vertices.assign(std::size_t(vertexCount) * size, 0);
    m.indexCount = indexCount;
    m.indices.assign(std::size_t(indexCount), 0);
    m.primitiveType = 4;
    m.drawVertexCount = vertexCount;
    // Rounds down, so 10 indices draw 3 triangles.
    m.drawPrimitiveCount = indexCount / 3;
  } catch (const std::bad_alloc&) {
    return RaiseRuntimeError(kMeshMemoryFailed);
  }
  // The manager forgets the object while its old frames still exist; the move below frees them.
  objectState().manager.forgetObject(*o);
  o->root = std::move(root);
  // Set-up moves the object back to the origin with a set-up size of 100.
  finish(*o, 100, 2);
}

}  // namespace vexlor
