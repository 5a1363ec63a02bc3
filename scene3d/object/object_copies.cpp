// Copies of objects: clones (deep copies, optionally playing their source's keys),
// instances (drawn in another object's shape) and reduced meshes for levels of detail.
#include <memory>

#include "scene3d/object/object_ops.h"
#include "vexlor/object.h"

namespace vexlor {

using namespace object;

namespace {

std::unique_ptr<AnimationSet> copyAnimationSet(const AnimationSet& from) {
  auto set = std::make_unique<AnimationSet>();
  set->name = from.name;
  set->length = from.length;
  std::unique_ptr<Animation>* tail = &set->first;
  for (const Animation* a = from.first.get(); a; a = a->next.get()) {
    auto c = std::make_unique<Animation>();
    c->name = a->name;
    c->positionKeys = a->positionKeys;
    c->rotationKeys = a->rotationKeys;
    c->scaleKeys = a->scaleKeys;
    // A source that itself plays shared keys hands on the keys it plays.
    c->matrixKeys = a->shared ? a->shared->matrixKeys : a->matrixKeys;
    c->keyframed = a->keyframed;
    c->frameIndex = a->frameIndex;
    c->rowCount = a->rowCount;
    c->perRowCount = a->perRowCount;
    c->matrices = a->matrices;
    *tail = std::move(c);
    tail = &(*tail)->next;
  }
  return set;
}

// The copy drops its own matrix keys and plays those of the shared set. The set is held
// by the source and by every copy, so deleting any of them leaves it to the others.
void shareAnimation(Object& source, Object& copy) {
  if (!source.animationSet || !copy.animationSet) return;
  if (!source.sharedAnimation) source.sharedAnimation = copyAnimationSet(*source.animationSet);
  copy.sharedAnimation = source.sharedAnimation;
  const Animation* keys = copy.sharedAnimation->first.get();
  for (Animation* a = copy.animationSet->first.get(); a && keys; a = a->next.get(), keys = keys->next.get()) {
    a->matrixKeys.clear();
    a->matrixKeys.shrink_to_fit();
    a->shared = keys;
  }
}

// A copy made through a file image of a source that plays shared keys has none of its
// own: unless it shares too, it gets its own copy of the keys the source plays.
void restoreSharedKeys(const Object& source, Object& copy) {
  if (!source.animationSet || !copy.animationSet) return;
  const Animation* from = source.animationSet->first.get();
  for (Animation* a = copy.animationSet->first.get(); a && from; a = a->next.get(), from = from->next.get())
    if (from->shared && a->matrixKeys.empty()) a->matrixKeys = from->shared->matrixKeys;
}

// What a file copy does not carry: the image textures each mesh holds, and the vertices
// as they rest (the copied ones may be skinned).
void copyMeshState(const Object& from, Object& to) {
  for (std::size_t i = 0; i < from.meshes.size() && i < to.meshes.size(); ++i) {
    const Mesh& a = *from.meshes[i];
    Mesh& b = *to.meshes[i];
    for (std::size_t t = 0; t < a.textures.size() && t < b.textures.size(); ++t) {
      b.textures[t].image = a.textures[t].image;
      b.textures[t].texture = a.textures[t].texture;
      b.textures[t].cubeTexture = a.textures[t].cubeTexture;
    }
    for (std::size_t t = 0; t < a.multiMaterials.size() && t < b.multiMaterials.size(); ++t)
      b.multiMaterials[t].texture = a.multiMaterials[t].texture;
    if (a.restVertices.size() == b.vertices.size()) b.restVertices = a.restVertices;
  }
}

void copyPlacement(const Object& from, Object& to) {
  to.position = from.position;
  to.previousPosition = from.previousPosition;
  to.rotation = from.rotation;
  to.scale = from.scale;
  to.look = from.look;
  to.up = from.up;
  to.right = from.right;
  to.rotationOrder = from.rotationOrder;
  to.freeRotation = from.freeRotation;
  to.rotationMatrix = from.rotationMatrix;
  to.pivotFixed = from.pivotFixed;
  to.pivot = from.pivot;
  to.world = from.world;
  to.moved = true;
}

void copyBounds(const Object& from, Object& to) {
  to.radius = from.radius;
  to.scaledRadius = from.scaledRadius;
  to.collisionRadius = from.collisionRadius;
  to.scaledCollisionRadius = from.scaledCollisionRadius;
  to.boundsMin = from.boundsMin;
  to.boundsMax = from.boundsMax;
  to.boundsCenter = from.boundsCenter;
  to.visibilityRadius = from.visibilityRadius;
}

}  // namespace

void CloneObject(int n, int sourceNumber, int share) {
  if (!objectMustNotExist(n)) return;
  Object* given = objectOrInstanceMustExist(sourceNumber);
  if (!given) return;
  Object& source = given->isInstance() ? *given->instanceSource : *given;
  std::unique_ptr<Object> copy = copyObject(source);
  if (!copy || !copy->root) return RaiseRuntimeError(kLoadFailed);
  Object* o = storeObject(n, std::move(copy));
  if (!o) return;
  setUpObject(*o, std::nullopt);
  copyMeshState(source, *o);
  if (share == 1)
    shareAnimation(source, *o);
  else
    restoreSharedKeys(source, *o);
  copyBounds(*given, *o);
  copyPlacement(*given, *o);
  o->frameChanged = true;
}

void InstanceObject(int n, int sourceNumber) {
  if (!objectMustNotExist(n)) return;
  Object* source = objectMustExist(sourceNumber);
  // An instance has no shape of its own to lend.
  if (!source || source->isInstance()) return;
  auto instance = std::make_unique<Object>();
  instance->instanceSource = source;
  copyBounds(*source, *instance);
  instance->lodDistance[0] = source->lodDistance[0];
  instance->lodDistance[1] = source->lodDistance[1];
  instance->pivotFixed = source->pivotFixed;
  instance->pivot = source->pivot;
  instance->limbVisible.assign(std::size_t(source->limbCount()), 1);
  if (Object* o = storeObject(n, std::move(instance))) rebuildWorldMatrix(*o);
}

void AddLodToObject(int n, int sourceNumber, int level, float distance) {
  Object* o = objectMustExist(n);
  if (!o) return;
  const Object* source = objectMustExist(sourceNumber);
  if (!source || source == o || (level != 0 && level != 1)) return;
  const FrameNames names(*o);
  for (const Frame* limb : source->limbs) {
    if (!limb->mesh) continue;
    Frame* target = names.find(limb->name);
    if (!target || target->lodMesh[level]) continue;
    std::unique_ptr<Mesh> mesh = copyMesh(*limb->mesh);
    // Its bones move with this object's limbs, not the source's.
    mesh->boneFrames.assign(mesh->bones.size(), nullptr);
    mesh->boneMatrices.assign(mesh->bones.size(), nullptr);
    for (std::size_t b = 0; b < mesh->bones.size(); ++b)
      if (Frame* f = names.find(mesh->bones[b].name)) {
        mesh->boneFrames[b] = f;
        mesh->boneMatrices[b] = &f->combined;
      }
    target->lodMesh[level] = std::move(mesh);
  }
  o->lodDistance[level] = distance;
  meshesChanged(*o);
}

}  // namespace vexlor
