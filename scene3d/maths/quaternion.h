// Quaternions for rotations: what rotation animation keys hold and how they blend. Same
// conventions as maths3d.h: single precision, row vectors, a product a * b applies a
// first. A unit quaternion (x, y, z, w) = (sin(a/2) axis, cos(a/2)) turns by a about the
// axis exactly as rotationAxis(axis, a) does.
#pragma once

#include "scene3d/maths/maths3d.h"

namespace vexlor::maths3d {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

Quat quatIdentity();
float dot(Quat a, Quat b);
float length(Quat q);
// A zero quaternion normalizes to the identity, so a bad key never gives a zero matrix.
Quat normalize(Quat q);
Quat conjugate(Quat q);
// a * b: the rotation a, then b.
Quat multiply(Quat a, Quat b);
Quat quatRotationAxis(Vec3 axis, float angle);  // axis normalized first

// The rotation part of a matrix (its upper 3 x 3, taken as a pure rotation) as a unit
// quaternion, and back: rotationQuat(quatFromMatrix(m)) == m for any rotation m.
Quat quatFromMatrix(const Mat4& m);
Mat4 rotationQuat(Quat q);

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc; nearly equal
// rotations fall back to a straight blend, where the arc formula divides by almost zero.
Quat slerp(Quat a, Quat b, float t);

}  // namespace vexlor::maths3d
