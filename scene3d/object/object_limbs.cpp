// Working on single limbs: showing, placing and texturing them, adding, removing and
// re-parenting them, their bounds boxes and the limb queries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/core_data.h"
#include "platform/gpu/types.h"
#include "scene3d/object/object_ops.h"
#include "vexlor/object.h"

namespace vexlor {

using namespace object;

namespace {

// The limb's mesh after the limb checks; null (without an error) for a limb without one.
Mesh* limbMesh(int n, int limb, Object** object = nullptr) {
  Object* o = nullptr;
  Frame* f = limbMustExist(n, limb, &o);
  if (object) *object = o;
  return f ? f->mesh.get() : nullptr;
}

// The owning pointer that holds a frame: the root, or a child or sibling link of another.
std::unique_ptr<Frame>* holderOf(Object& o, const Frame* frame) {
  if (o.root.get() == frame) return &o.root;
  for (Frame* f : o.limbs) {
    if (f->child.get() == frame) return &f->child;
    if (f->sibling.get() == frame) return &f->sibling;
  }
  return nullptr;
}

// Takes a frame (with its children) out of the tree; its next sibling takes its place.
std::unique_ptr<Frame> unlink(Object& o, Frame* frame) {
  std::unique_ptr<Frame>* holder = holderOf(o, frame);
  if (!holder) return nullptr;
  std::unique_ptr<Frame> taken = std::move(*holder);
  *holder = std::move(taken->sibling);
  return taken;
}

// True when `frame` is `top` or lies below it (in its child subtree).
bool within(const Frame* top, const Frame* frame) {
  if (top == frame) return true;
  bool found = false;
  if (top->child)
    forEachFrame(top->child.get(), [&](Frame& f) { found |= &f == frame; });
  return found;
}

// After the tree changed: the lists, the bones and animations bound again by name (frames
// they were bound to may be gone), instances' limb flags sized to match, bounds, buffers.
void treeChanged(Object& o) {
  o.buildLists();
  const FrameNames names(o);
  bindBones(o, names);
  for (Animation* a = o.animationSet ? o.animationSet->first.get() : nullptr; a; a = a->next.get())
    a->frame = names.find(a->name);
  for (auto& other : objectState().objects)
    if (other && other->instanceSource == &o) other->limbVisible.resize(std::size_t(o.limbCount()), 1);
  for (Frame* f : o.limbs) f->rebuildUserTransform();
  o.frameChanged = true;
  updateFrameMatrices(o);
  computeBounds(o);
  meshesChanged(o);
}

void setLimbTransform(int n, int limb, Vec3 Frame::*member, Vec3 value, int bounds) {
  Object* o = nullptr;
  Frame* f = limbMustExist(n, limb, &o);
  if (!f) return;
  f->*member = value;
  f->rebuildUserTransform();
  o->frameChanged = true;
  updateFrameMatrices(*o);
  if (bounds == 1) {
    computeBounds(*o);
    const float largest = std::max({std::fabs(o->scale.x), std::fabs(o->scale.y), std::fabs(o->scale.z)});
    o->scaledRadius = o->radius * largest;
  }
}

void setLimbVisible(int n, int limb, bool visible) {
  Object* o = nullptr;
  Frame* f = limbMustExist(n, limb, &o);
  if (!o) return;
  if (o->isInstance()) {
    if (limb >= 0 && std::size_t(limb) < o->limbVisible.size()) o->limbVisible[std::size_t(limb)] = visible;
    return;
  }
  if (f && f->mesh) f->mesh->visible = visible;
}

// A box of lines around the mesh's vertices, in the limb's space.
std::unique_ptr<Mesh> boundsBox(const Mesh& m) {
  if (m.vertexCount <= 0) return nullptr;
  Vec3 lo = vertexPosition(m, 0), hi = lo;
  for (int i = 1; i < m.vertexCount; ++i) {
    const Vec3 p = vertexPosition(m, i);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  struct Vertex {
    float x, y, z;
    std::uint32_t color;
  };
  auto corner = [&](int i) {
    return Vertex{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 0xFFFFFFFFu};
  };
  constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                 {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  auto box = std::make_unique<Mesh>();
  box->fvf = gpu::kFvfXyz | gpu::kFvfDiffuse;
  box->vertexSize = sizeof(Vertex);
  box->vertexCount = 24;
  box->vertices.resize(24 * sizeof(Vertex));
  for (int e = 0; e < 12; ++e)
    for (int k = 0; k < 2; ++k) {
      const Vertex v = corner(kEdges[e][k]);
      std::memcpy(box->vertices.data() + (e * 2 + k) * sizeof(Vertex), &v, sizeof v);
    }
  box->restVertices = box->vertices;
  box->primitiveType = 2;  // line list
  box->drawVertexCount = 24;
  box->drawPrimitiveCount = 12;
  box->lighting = false;
  box->culling = false;
  return box;
}

void forgetBounds(Object& o) {
  for (Frame* f : o.limbs) {
    if (!f->boundsMesh[0]) continue;
    objectState().manager.forgetMesh(f->boundsMesh[0].get());
    f->boundsMesh[0].reset();
    f->boundsMesh[1].reset();
  }
}

float limbValue(int n, int limb, Vec3 Frame::*member, int axis, float factor = 1) {
  Frame* f = limbMustExist(n, limb, nullptr);
  if (!f) return 0;
  const Vec3 v = f->*member;
  return (axis == 0 ? v.x : axis == 1 ? v.y : v.z) * factor;
}

float limbPosition(int n, int limb, int axis) {
  Object* o = nullptr;
  Frame* f = limbMustExist(n, limb, &o);
  if (!f) return 0;
  refreshWorld(*o);
  updateFrameMatrices(*o);
  return f->world.m[3][axis];
}

}  // namespace

void HideLimb(int n, int limb) { setLimbVisible(n, limb, false); }
void ShowLimb(int n, int limb) { setLimbVisible(n, limb, true); }

void OffsetLimb(int n, int limb, float x, float y, float z, int bounds) {
  setLimbTransform(n, limb, &Frame::offset, {x, y, z}, bounds);
}
void RotateLimb(int n, int limb, float x, float y, float z, int bounds) {
  setLimbTransform(n, limb, &Frame::rotation, {x, y, z}, bounds);
}
void ScaleLimb(int n, int limb, float x, float y, float z, int bounds) {
  setLimbTransform(n, limb, &Frame::scale, {x / 100.0f, y / 100.0f, z / 100.0f}, bounds);
}

void TextureLimb(int n, int limb, int image) {
  if (Mesh* m = limbMesh(n, limb)) {
    m->textures.clear();
    textureMesh(*m, 0, image);
  }
}
void TextureLimb(int n, int limb, int stage, int image) {
  if (Mesh* m = limbMesh(n, limb)) textureMesh(*m, stage, image);
}

namespace {

// A mesh-level change on the limb's mesh, its buffers refilled afterwards.
template <typename F>
void changeLimbMesh(int n, int limb, F change) {
  Object* o = nullptr;
  if (Mesh* m = limbMesh(n, limb, &o)) {
    change(*m);
    meshesChanged(*o);
  }
}

}  // namespace

void ColorLimb(int n, int limb, unsigned color) {
  changeLimbMesh(n, limb, [&](Mesh& m) { colorMesh(m, color); });
}
void ScrollLimbTexture(int n, int limb, float du, float dv) { ScrollLimbTexture(n, limb, 0, du, dv); }
void ScrollLimbTexture(int n, int limb, int stage, float du, float dv) {
  changeLimbMesh(n, limb, [&](Mesh& m) { scrollMeshTexture(m, stage, du, dv); });
}
void ScaleLimbTexture(int n, int limb, float su, float sv) { ScaleLimbTexture(n, limb, 0, su, sv); }
void ScaleLimbTexture(int n, int limb, int stage, float su, float sv) {
  changeLimbMesh(n, limb, [&](Mesh& m) { scaleMeshTexture(m, stage, su, sv); });
}
void SetLimbSmoothing(int n, int limb, float percent) {
  changeLimbMesh(n, limb, [&](Mesh& m) { smoothNormals(m, percent); });
}
void SetLimbNormals(int n, int limb) {
  changeLimbMesh(n, limb, [&](Mesh& m) { recomputeNormals(m); });
}

void AddLimb(int n, int limb, int meshNumber) {
  Object* o = objectMustExist(n);
  if (!o || o->isInstance()) return;  // an instance's limbs are its source's
  if (limb != o->limbCount()) return RaiseRuntimeError(kLimbNotNext);
  const Mesh* mesh = meshMustExist(meshNumber);
  if (!mesh) return;
  auto frame = std::make_unique<Frame>();
  setName(frame->name, "new limb");
  frame->mesh = copyMesh(*mesh);
  if (frame->mesh->restVertices.empty()) frame->mesh->restVertices = frame->mesh->vertices;
  // Last in limb order, so that it takes the number asked for: after the root's siblings.
  std::unique_ptr<Frame>* tail = &o->root;
  while (*tail) tail = &(*tail)->sibling;
  *tail = std::move(frame);
  treeChanged(*o);
}

void RemoveLimb(int n, int limb) {
  Object* o = nullptr;
  Frame* f = limbMustExist(n, limb, &o);
  if (!f) return;
  if (limb == 0) return RaiseRuntimeError(kLimbNumberIllegal);
  // Objects attached to the removed limbs lose their hold when the world is next built.
  std::unique_ptr<Frame> taken = unlink(*o, f);
  if (!taken) return RaiseRuntimeError(kLimbMissing);
  Object shell;  // lends the taken subtree to the manager, to forget its buffers
  shell.root = std::move(taken);
  objectState().manager.forgetObject(shell);
  treeChanged(*o);
}

void LinkLimb(int n, int parent, int child) {
  Object* o = objectMustExist(n);
  if (!o) return;
  if (parent == child || parent == 0) return RaiseRuntimeError(kLimbNumberIllegal);
  Frame* p = limbMustExist(n, parent, nullptr);
  if (!p) return;
  Frame* c = limbMustExist(n, child, nullptr);
  if (!c) return;
  // Under itself or under one of its own limbs, the limb would hang from nothing and the
  // walk down the tree would never end.
  if (within(c, p)) return RaiseRuntimeError(kLimbMissing);
  std::unique_ptr<Frame> taken = unlink(*o, c);
  if (!taken) return RaiseRuntimeError(kLimbMissing);
  std::unique_ptr<Frame>* tail = &p->child;
  while (*tail) tail = &(*tail)->sibling;
  *tail = std::move(taken);
  treeChanged(*o);
}

void ShowObjectBounds(int n) {
  Object* o = objectMustExist(n);
  if (!o) return;
  forgetBounds(*o);
  for (Frame* f : o->limbs)
    if (f->mesh) f->boundsMesh[0] = boundsBox(*f->mesh);
}

void ShowObjectBounds(int n, int limb) {
  Object* o = nullptr;
  Frame* f = limbMustExist(n, limb, &o);
  if (!f) return;
  forgetBounds(*o);
  if (f->mesh) f->boundsMesh[0] = boundsBox(*f->mesh);
}

void HideObjectBounds(int n) {
  if (Object* o = objectMustExist(n)) forgetBounds(*o);
}

int LimbExist(int n, int limb) {
  const Object* o = objectMustExist(n);
  if (!o) return 0;
  const Object& shape = o->isInstance() ? *o->instanceSource : *o;
  return limb >= 0 && limb < shape.limbCount() ? 1 : 0;
}

int ObjectLimbCount(int n) {
  const Object* o = objectOrInstanceMustExist(n);
  if (!o) return 0;
  return (o->isInstance() ? *o->instanceSource : *o).limbCount();
}

float LimbOffsetX(int n, int limb) { return limbValue(n, limb, &Frame::offset, 0); }
float LimbOffsetY(int n, int limb) { return limbValue(n, limb, &Frame::offset, 1); }
float LimbOffsetZ(int n, int limb) { return limbValue(n, limb, &Frame::offset, 2); }
float LimbAngleX(int n, int limb) { return limbValue(n, limb, &Frame::rotation, 0); }
float LimbAngleY(int n, int limb) { return limbValue(n, limb, &Frame::rotation, 1); }
float LimbAngleZ(int n, int limb) { return limbValue(n, limb, &Frame::rotation, 2); }
float LimbScaleX(int n, int limb) { return limbValue(n, limb, &Frame::scale, 0, 100); }
float LimbScaleY(int n, int limb) { return limbValue(n, limb, &Frame::scale, 1, 100); }
float LimbScaleZ(int n, int limb) { return limbValue(n, limb, &Frame::scale, 2, 100); }
float LimbPositionX(int n, int limb) { return limbPosition(n, limb, 0); }
float LimbPositionY(int n, int limb) { return limbPosition(n, limb, 1); }
float LimbPositionZ(int n, int limb) { return limbPosition(n, limb, 2); }

int LimbVisible(int n, int limb) {
  Object* o = nullptr;
  Frame* f = limbMustExist(n, limb, &o);
  if (!f) return 0;
  return !f->mesh || f->mesh->visible ? 1 : 0;
}

int LimbTexture(int n, int limb) {
  const Mesh* m = limbMesh(n, limb);
  return m && !m->textures.empty() ? m->textures[0].image : 0;
}

char* LimbName(char* previous, int n, int limb) {
  Frame* f = limbMustExist(n, limb, nullptr);
  const char* name = f ? f->name.data() : "";
  char* result = nullptr;
  const std::size_t length = std::strlen(name);
  AllocString(&result, unsigned(length + 1));
  if (result)
    std::memcpy(result, name, length + 1);
  else
    RaiseRuntimeError(101);
  if (previous && previous != result) AllocString(&previous, 0);
  return result;
}

}  // namespace vexlor
