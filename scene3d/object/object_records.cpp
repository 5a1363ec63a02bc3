/*
 * Implements the object records' behaviour: fixed-size names, vertex-layout queries, chain
 * teardown, key sampling, placement and frame matrices, bounds, bone binding and deep copies.
 * buildLists walks the frame tree in pre-order to fill the borrowed limb and mesh lists, which
 * FrameNames, bindBones and computeBounds then read, so it must run again after the tree changes.
 * updateFrameMatrices reads the object's world matrix, so rebuildWorldMatrix goes first when frame
 * world matrices must be current. bindBones keeps pointers into frames' combined matrices, so
 * bones follow every later update while those frames live. Every tree and chain walk uses an
 * explicit stack or loop instead of recursion.
 */
#include "scene3d/object/object_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gpu/resources.h"

namespace vexlor::object {

namespace {

constexpr float kDegrees = 0.017453292f;

}  // namespace

void setName(Name& name, const char* text, std::size_t length) {
  // Zero-fills first, so the copied text always ends in a zero; a 300-character text keeps its
  // first 255.
  name.fill(0);
  const std::size_t n = std::min<std::size_t>(length, kNameSize - 1);
  // The guard skips memcpy when nothing is copied, so a null text with length 0 never reaches it.
  if (n) std::memcpy(name.data(), text, n);
}

// A null text stores an empty name.
void setName(Name& name, const char* text) { setName(name, text, text ? std::strlen(text) : 0); }

gpu::Material defaultMaterial() {
  gpu::Material m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {1, 1, 1, 1};
  return m;
}

// ---- Records ---------------------------------------------------------------------------

Mesh::Mesh() { declaration[0] = gpu::kDeclEnd; }
Mesh::~Mesh() = default;

bool Mesh::hasDiffuse() const {
  // A non-zero FVF decides alone; the declaration is read only for declaration-described vertices.
  if (fvf) return (fvf & gpu::kFvfDiffuse) != 0;
  for (const gpu::VertexElement& e : declaration) {
    // A stream of 0xFF is where this loop stops, so elements after it are never checked.
    if (e.stream == 0xFF) break;
    if (e.usage == gpu::DeclUsage::Color && e.usageIndex == 0) return true;
  }
  return false;
}

Frame::Frame() = default;

Frame::~Frame() {
  // Each frame taken off the chain has no child or sibling left when it is destroyed.
  std::vector<std::unique_ptr<Frame>> pending;
  if (child) pending.push_back(std::move(child));
  if (sibling) pending.push_back(std::move(sibling));
  while (!pending.empty()) {
    // Each popped frame's links are moved onto the list before it dies at the end of the
    // iteration, so its own destructor finds nothing to walk.
    std::unique_ptr<Frame> f = std::move(pending.back());
    pending.pop_back();
    if (f->child) pending.push_back(std::move(f->child));
    if (f->sibling) pending.push_back(std::move(f->sibling));
  }
}

void Frame::rebuildUserTransform() {
  userTransform = maths3d::multiply(
      maths3d::multiply(maths3d::multiply(maths3d::scaling(scale.x, scale.y, scale.z),
                                          maths3d::rotationX(rotation.x * kDegrees)),
                        maths3d::multiply(maths3d::rotationY(rotation.y * kDegrees),
                                          maths3d::rotationZ(rotation.z * kDegrees))),
      maths3d::translation(offset.x, offset.y, offset.z));
}

Animation::~Animation() {
  // Each assignment destroys the previous node only after its next was moved out, so the chain is
  // freed one node at a time.
  std::unique_ptr<Animation> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

Object::Object() = default;
Object::~Object() = default;

void Object::buildLists() {
  meshes.clear();
  limbs.clear();
  forEachFrame(root.get(), [&](Frame& f) {
    // limbIndex is the frame's place in limbs, so limbs[f.limbIndex] == &f until the lists are
    // rebuilt.
    f.limbIndex = std::int32_t(limbs.size());
    limbs.push_back(&f);
    if (f.mesh) meshes.push_back(f.mesh.get());
  });
  // Only each frame's main mesh counts; LOD, shadow and bounds meshes are not listed.
  hasNoMeshes = meshes.empty();
}

// ---- Animation keys --------------------------------------------------------------------

namespace {

// The last key at or before t (the first key when t is before them all).
template <typename Key>
std::size_t keyAt(const std::vector<Key>& keys, float t) {
  // Stops at the first key later than t; with equal times the last of them wins. Keys at 0, 10,
  // 20: t = 15 gives 1, t = -5 gives 0, t = 25 gives 2.
  std::size_t found = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (float(keys[i].time) <= t)
      found = i;
    else
      break;
  }
  return found;
}

}  // namespace

bool samplePosition(const std::vector<PositionKey>& keys, float t, Vec3& out) {
  if (keys.empty()) return false;
  const std::size_t i = keyAt(keys, t);
  const PositionKey& k = keys[i];
  // Before the first key, or from the last key on, the value is held. Otherwise it runs from the
  // key by its slope, never reading the next key: time 10, x 2, slope 0.5, t = 14 gives x = 4.
  if (i + 1 == keys.size() || t < float(k.time)) {
    out = k.value;
    return true;
  }
  const float dt = t - float(k.time);
  out = {k.value.x + k.slope.x * dt, k.value.y + k.slope.y * dt, k.value.z + k.slope.z * dt};
  return true;
}

bool sampleRotation(const std::vector<RotationKey>& keys, float t, Quat& out) {
  if (keys.empty()) return false;
  const std::size_t i = keyAt(keys, t);
  const RotationKey& k = keys[i];
  // Uses <= so a t exactly on a key returns that key without a slerp.
  if (i + 1 == keys.size() || t <= float(k.time)) {
    out = k.rotation;
    return true;
  }
  const RotationKey& n = keys[i + 1];
  const float span = float(n.time) - float(k.time);
  // Keys at 10 and 20 with t = 15 give 0.5. A zero or negative span, from duplicate or unordered
  // times, gives 1: the next key.
  const float f = span > 0 ? std::clamp((t - float(k.time)) / span, 0.0f, 1.0f) : 1.0f;
  out = maths3d::slerp(k.rotation, n.rotation, f);
  return true;
}

bool sampleMatrix(const std::vector<MatrixKey>& keys, float t, Mat4& out) {
  if (keys.empty()) return false;
  const std::size_t i = keyAt(keys, t);
  const MatrixKey& k = keys[i];
  out = k.matrix;
  // The key's matrix is already in out, so a held value needs no more work.
  if (i + 1 == keys.size() || t < float(k.time)) return true;
  const float dt = t - float(k.time);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] += k.change.m[r][c] * dt;
  return true;
}

bool sampleAnimation(const Animation& a, float t, const Mat4& base, Mat4& out) {
  if (!a.keyframed) {
    if (a.frameIndex.empty() || a.perRowCount <= 0) return false;
    if (!(t >= 0)) t = 0;  // NaN too: it would make no index at all
    const std::size_t frame =
        std::size_t(std::clamp(t, 0.0f, float(a.frameIndex.size() - 1)));
    const std::int32_t row = a.frameIndex[frame];
    // A row outside rowCount, or a start past the matrix array, makes the baked branch report
    // nothing.
    if (row < 0 || row >= a.rowCount) return false;
    const std::size_t at = std::size_t(row) * std::size_t(a.perRowCount);
    if (at >= a.matrices.size()) return false;
    out = a.matrices[at];
    return true;
  }
  // shared replaces only the matrix keys; position, scale and rotation keys below are always this
  // animation's own.
  if (sampleMatrix(a.shared ? a.shared->matrixKeys : a.matrixKeys, t, out)) return true;
  // Defaults come from base: translation from its fourth row, each axis scale from the length of
  // one of its first three rows.
  Vec3 position{base.m[3][0], base.m[3][1], base.m[3][2]};
  Vec3 scale{maths3d::length(Vec3{base.m[0][0], base.m[0][1], base.m[0][2]}),
             maths3d::length(Vec3{base.m[1][0], base.m[1][1], base.m[1][2]}),
             maths3d::length(Vec3{base.m[2][0], base.m[2][1], base.m[2][2]})};
  Quat rotation;
  const bool hasPosition = samplePosition(a.positionKeys, t, position);
  const bool hasScale = samplePosition(a.scaleKeys, t, scale);
  const bool hasRotation = sampleRotation(a.rotationKeys, t, rotation);
  if (!hasPosition && !hasScale && !hasRotation) return false;
  if (!hasRotation) {
    Mat4 unscaled = base;
    const float s[3] = {scale.x, scale.y, scale.z};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) unscaled.m[r][c] = s[r] != 0 ? base.m[r][c] / s[r] : 0;
    rotation = maths3d::quatFromMatrix(unscaled);
  }
  // Same scale x rotation x translation order as rebuildWorldMatrix.
  out = maths3d::multiply(
      maths3d::multiply(maths3d::scaling(scale.x, scale.y, scale.z), maths3d::rotationQuat(rotation)),
      maths3d::translation(position.x, position.y, position.z));
  return true;
}

// ---- Placement and matrices -------------------------------------------------------------

Mat4 rotationOf(const Object& o) {
  Mat4 r;
  if (o.freeRotation) {
    r = o.rotationMatrix;
  } else {
    const Mat4 x = maths3d::rotationX(o.rotation.x * kDegrees);
    const Mat4 y = maths3d::rotationY(o.rotation.y * kDegrees);
    const Mat4 z = maths3d::rotationZ(o.rotation.z * kDegrees);
    // Any rotationOrder other than 1 takes the X, Y, Z product.
    r = o.rotationOrder == 1 ? maths3d::multiply(maths3d::multiply(z, y), x)
                             : maths3d::multiply(maths3d::multiply(x, y), z);
  }
  // The pivot is multiplied in before the rotation.
  if (o.pivotFixed) r = maths3d::multiply(o.pivot, r);
  return r;
}

void rebuildWorldMatrix(Object& o) {
  // Cleared even for a static object, whose world matrix and axes then stay as they were.
  o.moved = false;
  if (o.isStatic) return;
  const Mat4 r = rotationOf(o);
  // The axes come from the rotation alone, so scale never stretches them; normalize keeps them
  // unit length.
  o.look = maths3d::normalize(maths3d::transformNormal({0, 0, 1}, r));
  o.up = maths3d::normalize(maths3d::transformNormal({0, 1, 0}, r));
  o.right = maths3d::normalize(maths3d::transformNormal({1, 0, 0}, r));
  o.world = maths3d::multiply(
      maths3d::multiply(maths3d::scaling(o.scale.x, o.scale.y, o.scale.z), r),
      maths3d::translation(o.position.x, o.position.y, o.position.z));
}

void updateFrameMatrices(Object& o) {
  struct Step {
    Frame* frame;
    const Mat4* parent;
  };
  // The root and its siblings take this identity as parent; it outlives the loop that points at
  // it.
  const Mat4 none = maths3d::identity();
  std::vector<Step> stack;
  if (o.root) stack.push_back({o.root.get(), &none});
  while (!stack.empty()) {
    const Step s = stack.back();
    stack.pop_back();
    Frame& f = *s.frame;
    // An animated frame keeps the local matrix the animation wrote; any other gets its base
    // transform again.
    if (!f.animated) f.local = f.baseTransform;
    f.combined = maths3d::multiply(maths3d::multiply(f.userTransform, f.local), *s.parent);
    f.world = f.useReplacementWorld ? f.replacementWorld : maths3d::multiply(f.combined, o.world);
    // Siblings share their parent's matrix; the child points at f.combined, which is already
    // written and stays put because frames are heap-owned.
    if (f.sibling) stack.push_back({f.sibling.get(), s.parent});
    if (f.child) stack.push_back({f.child.get(), &f.combined});
  }
}

// ---- Vertex layout -----------------------------------------------------------------------

namespace {

int positionBytes(std::uint32_t fvf) {
  // Sizes step by four bytes from 12; an unknown position type gives 0, so later offsets start at
  // 0.
  switch (fvf & gpu::kFvfPositionMask) {
    case gpu::kFvfXyz: return 12;
    case gpu::kFvfXyzRhw: case gpu::kFvfXyzW: case gpu::kFvfXyzB1: return 16;
    case gpu::kFvfXyzB2: return 20;
    case gpu::kFvfXyzB3: return 24;
    case gpu::kFvfXyzB4: return 28;
    case gpu::kFvfXyzB5: return 32;
    default: return 0;
  }
}

int texCoordBytes(std::uint32_t fvf, int set) {
  // Two bits per set from bit 16: set 1 reads bits 18 and 19. Codes 0, 1, 2, 3 give 8, 12, 16, 4
  // bytes.
  switch ((fvf >> (16 + 2 * set)) & 3u) {
    case 0: return 8;
    case 1: return 12;
    case 2: return 16;
    default: return 4;
  }
}

}  // namespace

int fvfNormalOffset(std::uint32_t fvf) {
  return (fvf & gpu::kFvfNormal) ? positionBytes(fvf) : -1;
}

int fvfDiffuseOffset(std::uint32_t fvf) {
  if (!(fvf & gpu::kFvfDiffuse)) return -1;
  // Position, then normal (12), then point size (4): an XYZ-and-normal vertex has its diffuse at
  // 24.
  return positionBytes(fvf) + ((fvf & gpu::kFvfNormal) ? 12 : 0) + ((fvf & gpu::kFvfPSize) ? 4 : 0);
}

int fvfTexCoordOffset(std::uint32_t fvf, int set) {
  const int sets = int((fvf & gpu::kFvfTexCountMask) >> gpu::kFvfTexCountShift);
  if (set >= sets) return -1;
  int at = positionBytes(fvf) + ((fvf & gpu::kFvfNormal) ? 12 : 0) + ((fvf & gpu::kFvfPSize) ? 4 : 0) +
           ((fvf & gpu::kFvfDiffuse) ? 4 : 0) + ((fvf & gpu::kFvfSpecular) ? 4 : 0);
  // Adds the sizes of the sets before this one. XYZ, normal and diffuse with two 8-byte sets: set
  // 1 starts at 12 + 12 + 4 + 8 = 36.
  for (int i = 0; i < set; ++i) at += texCoordBytes(fvf, i);
  return at;
}

Vec3 vertexPosition(const Mesh& m, int i) {
  int offset = 0;
  // FVF vertices are taken to start with their position; only declared vertices are searched.
  if (m.fvf == 0) {
    offset = -1;
    for (const gpu::VertexElement& e : m.declaration) {
      if (e.stream == 0xFF) break;
      if (e.stream == 0 && e.usage == gpu::DeclUsage::Position && e.usageIndex == 0 &&
          e.type == gpu::DeclType::Float3) {
        offset = e.offset;
        break;
      }
    }
  }
  Vec3 p;
  const std::size_t at = std::size_t(i) * std::size_t(m.vertexSize) + std::size_t(offset);
  // Offset -1, a negative index or a read past the buffer returns a zero vector. With vertexSize
  // 32, i = 3 needs at least 108 bytes.
  if (offset < 0 || i < 0 || at + sizeof p > m.vertices.size()) return {};
  // memcpy reads the floats from a byte buffer without alignment concerns.
  std::memcpy(&p, m.vertices.data() + at, sizeof p);
  return p;
}

// ---- Bounds and bones ----------------------------------------------------------------------

void computeBounds(Object& o) {
  // Bounds are taken through combined matrices, so those are refreshed first; frame world matrices
  // are not used here.
  updateFrameMatrices(o);
  bool any = false;
  Vec3 lo{}, hi{};
  for (Frame* f : o.limbs) {
    if (!f->mesh) continue;
    const Mesh& m = *f->mesh;
    for (int i = 0; i < m.vertexCount; ++i) {
      const Vec3 p = maths3d::transformCoord(vertexPosition(m, i), f->combined);
      // Non-finite points are skipped; with none left the box, centre and radius all stay zero.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
      if (!any) {
        lo = hi = p;
        any = true;
      }
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  o.boundsMin = lo;
  o.boundsMax = hi;
  o.boundsCenter = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  // A second pass measures the farthest vertex from the box centre.
  float r2 = 0;
  for (Frame* f : o.limbs) {
    if (!f->mesh) continue;
    const Mesh& m = *f->mesh;
    for (int i = 0; i < m.vertexCount; ++i) {
      const Vec3 p = maths3d::transformCoord(vertexPosition(m, i), f->combined);
      const Vec3 d{p.x - o.boundsCenter.x, p.y - o.boundsCenter.y, p.z - o.boundsCenter.z};
      const float l = maths3d::dot(d, d);
      if (std::isfinite(l)) r2 = std::max(r2, l);
    }
  }
  o.radius = std::sqrt(r2);
  o.collisionRadius = o.radius;
  const float largest = std::max({std::fabs(o.scale.x), std::fabs(o.scale.y), std::fabs(o.scale.z)});
  // Radius 2 with scale (1, -3, 2) gives 6.
  o.scaledRadius = o.radius * largest;
  o.scaledCollisionRadius = o.collisionRadius * largest;
}

FrameNames::FrameNames(const Object& o) {
  byName_.reserve(o.limbs.size());
  // try_emplace keeps the first frame of each name; keys view the frames' own name arrays, so the
  // map holds only while those frames live unchanged.
  for (Frame* f : o.limbs) byName_.try_emplace(std::string_view(f->name.data()), f);
}

Frame* FrameNames::find(const Name& name) const {
  const auto it = byName_.find(std::string_view(name.data()));
  return it == byName_.end() ? nullptr : it->second;
}

void bindBones(Object& o, const FrameNames& names) {
  for (Mesh* m : o.meshes) {
    // Both arrays restart as nulls of the bone count, so a bone with no matching frame stays null.
    m->boneFrames.assign(m->bones.size(), nullptr);
    m->boneMatrices.assign(m->bones.size(), nullptr);
    for (std::size_t b = 0; b < m->bones.size(); ++b) {
      if (Frame* f = names.find(m->bones[b].name)) {
        m->boneFrames[b] = f;
        m->boneMatrices[b] = &f->combined;
      }
    }
  }
}

// ---- Copies ------------------------------------------------------------------------------

namespace {

std::unique_ptr<Frame> copyFrameTree(const Frame& from);

// Copies one frame without links; replacement world, animated, limb index, shadow and bounds
// meshes are left at their defaults.
std::unique_ptr<Frame> copyFrameAlone(const Frame& from) {
  auto f = std::make_unique<Frame>();
  f->name = from.name;
  f->baseTransform = from.baseTransform;
  f->local = from.local;
  f->combined = from.combined;
  f->world = from.world;
  f->userTransform = from.userTransform;
  f->offset = from.offset;
  f->scale = from.scale;
  f->rotation = from.rotation;
  if (from.mesh) f->mesh = copyMesh(*from.mesh);
  for (int i = 0; i < 2; ++i)
    if (from.lodMesh[i]) f->lodMesh[i] = copyMesh(*from.lodMesh[i]);
  return f;
}

// The frame with its child and sibling chains.
std::unique_ptr<Frame> copyFrameTree(const Frame& from) {
  struct Step {
    const Frame* from;
    Frame* to;
  };
  // Each popped pair copies the source's child and sibling and pushes them, so the copy mirrors
  // the source's shape.
  std::unique_ptr<Frame> top = copyFrameAlone(from);
  std::vector<Step> stack{{&from, top.get()}};
  while (!stack.empty()) {
    const Step s = stack.back();
    stack.pop_back();
    if (s.from->child) {
      s.to->child = copyFrameAlone(*s.from->child);
      stack.push_back({s.from->child.get(), s.to->child.get()});
    }
    if (s.from->sibling) {
      s.to->sibling = copyFrameAlone(*s.from->sibling);
      stack.push_back({s.from->sibling.get(), s.to->sibling.get()});
    }
  }
  return top;
}

}  // namespace

// The draw slot, effect record, effectShared, skinned and bone bindings keep their defaults, so
// bones stay unbound until bindBones runs; texture pointers are copied as they are and keyframes
// is shared.
std::unique_ptr<Mesh> copyMesh(const Mesh& from) {
  auto m = std::make_unique<Mesh>();
  m->fvf = from.fvf;
  m->vertexSize = from.vertexSize;
  m->drawOnlyInExtraCameras = from.drawOnlyInExtraCameras;
  m->restVertices = from.restVertices;
  m->vertices = from.vertices;
  m->indices = from.indices;
  m->vertexCount = from.vertexCount;
  m->indexCount = from.indexCount;
  m->primitiveType = from.primitiveType;
  m->drawVertexCount = from.drawVertexCount;
  m->drawPrimitiveCount = from.drawPrimitiveCount;
  m->effectInUse = from.effectInUse;
  m->effectName = from.effectName;
  m->declaration = from.declaration;
  m->bones = from.bones;
  m->usesMaterial = from.usesMaterial;
  m->subMaterialMode = from.subMaterialMode;
  m->textures = from.textures;
  m->multiMaterials = from.multiMaterials;
  m->material = from.material;
  for (const auto& f : from.frames) m->frames.push_back(f ? copyFrameTree(*f) : nullptr);
  m->keyframes = from.keyframes;
  m->wireframe = from.wireframe;
  m->lighting = from.lighting;
  m->culling = from.culling;
  m->fog = from.fog;
  m->ambient = from.ambient;
  m->transparency = from.transparency;
  m->alphaTestMode = from.alphaTestMode;
  m->ghost = from.ghost;
  m->visible = from.visible;
  m->zRead = from.zRead;
  m->zWrite = from.zWrite;
  m->ghostMode = from.ghostMode;
  m->zBiasOn = from.zBiasOn;
  m->zBiasSlope = from.zBiasSlope;
  m->zBiasDepth = from.zBiasDepth;
  m->cullDirection = from.cullDirection;
  m->mipmapLodBias = from.mipmapLodBias;
  m->noLimbTransform = from.noLimbTransform;
  m->pointSpriteSize = from.pointSpriteSize;
  m->block155 = from.block155;
  m->alphaOverride = from.alphaOverride;
  m->alphaOverrideColor = from.alphaOverrideColor;
  return m;
}

std::unique_ptr<Frame> copyFrames(const Frame& from) { return copyFrameTree(from); }

std::unique_ptr<Frame> copySubtree(const Frame& from) {
  std::unique_ptr<Frame> top = copyFrameAlone(from);
  // Only the child chain is copied, so the new top has no sibling.
  if (from.child) top->child = copyFrameTree(*from.child);
  return top;
}

}  // namespace vexlor::object
