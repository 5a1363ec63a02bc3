// Placing and turning objects, attaching them to limbs, and the placement queries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/link_table.h"
#include "scene3d/object/object_ops.h"
#include "vexlor/object.h"

namespace vexlor {

using namespace object;

namespace object {

namespace {

// Attachment chains are refused when they would close, so this only bounds a chain that a
// program made very long on purpose.
constexpr int kMaxAttachDepth = 256;

// Keeps only the translation row, so a position-only attachment moves with the limb without
// turning with it.
Mat4 translationPart(const Mat4& m) {
  return maths3d::translation(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void refreshWorldAt(Object& o, int depth) {
  // The object's own world matrix comes first; an attachment then multiplies onto it.
  rebuildWorldMatrix(o);
  if (!o.attached) return;
  Object* target = findObject(o.attachTarget);
  // An instance has no limbs of its own, so limb numbers are checked against, and read from, its
  // source.
  Object* shape = target && target->isInstance() ? target->instanceSource : target;
  // A target or limb gone, or a chain deeper than kMaxAttachDepth, detaches the object for good
  // rather than failing each frame.
  if (!target || !shape || o.attachLimb < 0 || o.attachLimb >= shape->limbCount() || depth > kMaxAttachDepth) {
    // The target or its limb went: the object stays where it was last put.
    o.attached = false;
    return;
  }
  // The target is brought up to date first, recursively, so a chain resolves from its root
  // outward.
  refreshWorldAt(*target, depth + 1);
  // An instance's limb matrices belong to its source and are used as they stand.
  if (!target->isInstance()) updateFrameMatrices(*target);
  const Mat4 limbWorld =
      maths3d::multiply(shape->limbs[std::size_t(o.attachLimb)]->combined, target->world);
  // The object's world comes first: it is placed in the limb's space, then carried into the world.
  o.world = maths3d::multiply(o.world, o.attachPositionOnly ? translationPart(limbWorld) : limbWorld);
  // Attached objects follow a target that may move every frame.
  o.moved = true;
}

// Angles in degrees read back from a rotation matrix, as free rotation keeps them.
Vec3 anglesOf(const Mat4& r) {
  // The maths library gives radians; objects keep degrees.
  const Vec3 a = maths3d::anglesXYZ(r);
  return {a.x * kRadiansToDegrees, a.y * kRadiansToDegrees, a.z * kRadiansToDegrees};
}

// The rotation the angles give, without the pivot.
Mat4 angleRotation(const Object& o) {
  // A fresh object carrying only the angles and order, so no fixed pivot enters the result.
  Object plain;
  plain.rotation = o.rotation;
  plain.rotationOrder = o.rotationOrder;
  return rotationOf(plain);
}

void placed(Object& o) {
  rebuildWorldMatrix(o);
  o.moved = true;
}

// Turning switches to free rotation; the first turn seeds the matrix from the current angles, so
// it continues from the present facing.
void turn(int n, const Mat4& by) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  if (!o->freeRotation) {
    o->rotationMatrix = angleRotation(*o);
    o->freeRotation = true;
  }
  // On the left: the turn happens in the object's own frame, about its own axes.
  o->rotationMatrix = maths3d::multiply(by, o->rotationMatrix);
  // Angles are read back after every turn, so angle queries stay in step with the matrix.
  o->rotation = anglesOf(o->rotationMatrix);
  placed(*o);
}

void moveAlong(int n, Vec3 axis, float distance) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  // The previous position is kept before each step, as PositionObject does.
  o->previousPosition = o->position;
  // The axis is the object's look, right or up vector as last rebuilt; left and down pass a
  // negated distance.
  o->position = {o->position.x + axis.x * distance, o->position.y + axis.y * distance,
                 o->position.z + axis.z * distance};
  placed(*o);
}

void setAngle(int n, int axis, float angle) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  // Setting one angle abandons free rotation; the other two keep the values last read back from
  // the matrix.
  o->freeRotation = false;
  (axis == 0 ? o->rotation.x : axis == 1 ? o->rotation.y : o->rotation.z) = angle;
  placed(*o);
}

float positionOf(int n, int axis) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return 0;
  // An attached object's position is relative to its limb, so the world translation is returned;
  // if the attachment has just been dropped, that world comes from the placement alone.
  if (o->attached) {
    refreshWorld(*o);
    return o->world.m[3][axis];
  }
  return axis == 0 ? o->position.x : axis == 1 ? o->position.y : o->position.z;
}

float angleOf(int n, int axis) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return 0;
  return axis == 0 ? o->rotation.x : axis == 1 ? o->rotation.y : o->rotation.z;
}

}  // namespace

void refreshWorld(Object& o) { refreshWorldAt(o, 0); }

// The walk starts at the target and follows attachments; reaching o is a loop, and a missing or
// unattached object ends the chain.
bool attachmentWouldLoop(const Object& o, int target) {
  int next = target;
  for (int steps = 0; steps <= kMaxAttachDepth; ++steps) {
    const Object* t = findObject(next);
    if (!t) return false;
    if (t == &o) return true;
    if (!t->attached) return false;
    next = t->attachTarget;
  }
  // A chain longer than the limit counts as a loop and is refused.
  return true;
}

// Any one of the four flags sends the object to the sorted pass; clearing one keeps it there while
// another is set.
void refreshSortedPass(Object& o) { o.sortedPass = o.noDepth || o.transparent || o.locked || o.ghost; }

}  // namespace object

void PositionObject(int n, float x, float y, float z) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  // Unlike the turning commands, the world matrix is not rebuilt here; only the moved flag is set.
  o->previousPosition = o->position;
  o->position = {x, y, z};
  o->moved = true;
}

void ScaleObject(int n, float x, float y, float z) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  // Arguments are percentages: 100 gives a factor of 1.
  o->scale = {x / 100.0f, y / 100.0f, z / 100.0f};
  // Radii grow by the largest absolute factor, e.g. 200, 50, -300 gives 3.
  const float largest = std::max({std::fabs(o->scale.x), std::fabs(o->scale.y), std::fabs(o->scale.z)});
  o->scaledRadius = o->radius * largest;
  o->scaledCollisionRadius = o->collisionRadius * largest;
  // Only a visibility radius already set is refreshed; a shadow caster's uses the unscaled radius
  // plus 3000.
  if (o->visibilityRadius > 0)
    o->visibilityRadius = o->shadowCaster ? o->radius + 3000.0f : o->radius * largest;
  o->moved = true;
}

void RotateObject(int n, float x, float y, float z) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  o->freeRotation = false;
  o->rotation = {x, y, z};
  placed(*o);
}

void XRotateObject(int n, float angle) { setAngle(n, 0, angle); }
void YRotateObject(int n, float angle) { setAngle(n, 1, angle); }
void ZRotateObject(int n, float angle) { setAngle(n, 2, angle); }

void PointObject(int n, float x, float y, float z) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  constexpr float kTurn = 6.283185307f;
  const Vec3 d{x - o->position.x, y - o->position.y, z - o->position.z};
  // Yaw is wrapped into one turn: a target along +x gives 90 degrees.
  float yaw = std::atan2(d.x, d.z);
  if (yaw < 0) yaw += kTurn;
  // Turned back by the yaw, the direction lies in the y-z plane, where its pitch shows.
  const Vec3 level = maths3d::transformNormal(d, maths3d::rotationY(-yaw));
  // A target above gives a negative pitch, wrapped: a direction of (0, 1, 1) gives -45, stored as
  // 315 degrees.
  float pitch = -std::atan2(level.y, level.z);
  if (pitch < 0) pitch += kTurn;
  // Roll is always reset to 0.
  o->freeRotation = false;
  o->rotation = {pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, 0};
  placed(*o);
}

void MoveObject(int n, float distance) {
  if (Object* o = objectOrInstanceMustExist(n)) moveAlong(n, o->look, distance);
}
void MoveObjectLeft(int n, float distance) {
  if (Object* o = objectOrInstanceMustExist(n)) moveAlong(n, o->right, -distance);
}
void MoveObjectRight(int n, float distance) {
  if (Object* o = objectOrInstanceMustExist(n)) moveAlong(n, o->right, distance);
}
void MoveObjectUp(int n, float distance) {
  if (Object* o = objectOrInstanceMustExist(n)) moveAlong(n, o->up, distance);
}
void MoveObjectDown(int n, float distance) {
  if (Object* o = objectOrInstanceMustExist(n)) moveAlong(n, o->up, -distance);
}

// Left is a negative turn about y; rolls run the other way, left being positive about z.
void TurnObjectLeft(int n, float angle) { turn(n, maths3d::rotationY(-angle * kDegreesToRadians)); }
void TurnObjectRight(int n, float angle) { turn(n, maths3d::rotationY(angle * kDegreesToRadians)); }
void PitchObjectUp(int n, float angle) { turn(n, maths3d::rotationX(-angle * kDegreesToRadians)); }
void PitchObjectDown(int n, float angle) { turn(n, maths3d::rotationX(angle * kDegreesToRadians)); }
void RollObjectLeft(int n, float angle) { turn(n, maths3d::rotationZ(angle * kDegreesToRadians)); }
void RollObjectRight(int n, float angle) { turn(n, maths3d::rotationZ(-angle * kDegreesToRadians)); }

float ObjectPositionX(int n) { return positionOf(n, 0); }
float ObjectPositionY(int n) { return positionOf(n, 1); }
float ObjectPositionZ(int n) { return positionOf(n, 2); }
float ObjectAngleX(int n) { return angleOf(n, 0); }
float ObjectAngleY(int n) { return angleOf(n, 1); }
float ObjectAngleZ(int n) { return angleOf(n, 2); }

void SetObjectRotationXYZ(int n) {
  if (Object* o = objectOrInstanceMustExist(n)) {
    // Order 0 is XYZ and 1 is ZYX; the world is rebuilt because the same angles give a different
    // rotation.
    o->rotationOrder = 0;
    placed(*o);
  }
}

void SetObjectRotationZYX(int n) {
  if (Object* o = objectOrInstanceMustExist(n)) {
    o->rotationOrder = 1;
    placed(*o);
  }
}

void FixObjectPivot(int n) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  // Fixed pivots accumulate, because rotationOf already includes one fixed before.
  o->pivot = rotationOf(*o);  // already after any pivot fixed before
  o->pivotFixed = true;
  // The object looks unchanged but reports zero angles, and later rotations are applied together
  // with the pivot.
  o->rotation = {};
  o->freeRotation = false;
  o->rotationMatrix = maths3d::identity();
  placed(*o);
}

void AttachObjectToLimb(int n, int target, int limb, int mode) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  Object* t = nullptr;
  Frame* frame = limbMustExist(target, limb, &t);
  if (!t) return;
  // An instance's limbs are its source's.
  if (!frame && t->isInstance() && (limb < 0 || limb >= t->instanceSource->limbCount()))
    return RaiseRuntimeError(kLimbMissing);
  // Following itself, or something that follows it, would have no place to start from.
  if (attachmentWouldLoop(*o, target)) return RaiseRuntimeError(kLimbMissing);
  o->attached = true;
  o->attachTarget = target;
  o->attachLimb = limb;
  // Mode 1 follows only the limb's place, mode 2 also resets the offset so the object sits on the
  // limb, and any other mode follows fully, keeping its offset.
  o->attachPositionOnly = mode == 1;
  if (mode == 2) o->position = {};
  o->moved = true;
}

void DetachObject(int n) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o || !o->attached) return;
  // The world is refreshed first so the object stays where it is seen; only the place is kept, and
  // the limb's turn no longer applies.
  refreshWorld(*o);
  o->position = {o->world.m[3][0], o->world.m[3][1], o->world.m[3][2]};
  o->attached = false;
  o->moved = true;
}

void SetObjectToObjectOrientation(int n, int source, int withPivot) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  const Object* s = objectOrInstanceMustExist(source);
  if (!s) return;
  o->freeRotation = s->freeRotation;
  o->rotationMatrix = s->rotationMatrix;
  o->rotationOrder = s->rotationOrder;
  o->rotation = s->rotation;
  // The pivot is copied only for withPivot 1; otherwise o keeps its own.
  if (withPivot == 1) {
    o->pivotFixed = s->pivotFixed;
    o->pivot = s->pivot;
  }
  placed(*o);
}

void SetObjectToLimbOrientation(int n, int source, int limb) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  Object* s = nullptr;
  Frame* f = limbMustExist(source, limb, &s);
  if (!f) return;
  // The limb's matrices are rebuilt so the turn read is the current one.
  updateFrameMatrices(*s);
  // Only the turn: the limb's place would otherwise move the object too.
  Mat4 r = f->combined;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
  o->freeRotation = true;
  o->rotationMatrix = r;
  o->rotation = anglesOf(r);
  placed(*o);
}

void SetObjectToCameraOrientation(int n) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  const CameraLink& camera = GetLinkTable().camera;
  const CoreData* core = objectState().core;
  // Does nothing when the camera module offers no data or no core data has been passed.
  if (!camera.GetCameraData || !core) return;
  const auto* c = static_cast<const CameraData*>(camera.GetCameraData(core->currentCamera));
  if (!c) return;
  Mat4 view;
  std::memcpy(view.m, c->rotation, sizeof view.m);
  Mat4 r;
  // The camera's rotation is the view's, so its inverse faces the object the same way; a singular
  // matrix falls back to identity.
  if (!maths3d::inverse(view, r)) r = maths3d::identity();
  o->rotationMatrix = r;
  o->freeRotation = c->useRotationMatrix != 0;
  o->rotation = {c->angles.x, c->angles.y, c->angles.z};
  o->rotationOrder = c->rotationOrderXYZ ? 0 : 1;
  placed(*o);
  // The camera's own axes, as it has them now.
  o->look = {c->look.x, c->look.y, c->look.z};
  o->up = {c->up.x, c->up.y, c->up.z};
  o->right = {c->right.x, c->right.y, c->right.z};
}

}  // namespace vexlor
