/*
 * Quaternion maths for rotations: building a quaternion from an axis and angle or from a rotation
 * matrix, composing, conjugating and spherically blending, and turning one back into a matrix.
 * normalize is the common exit, mapping a zero or non-finite length to the identity.
 * quatFromMatrix and slerp both end through it, so their results are unit quaternions or the
 * identity.
 */
#include "scene3d/maths/quaternion.h"

#include <cmath>

namespace vexlor::maths3d {

Quat quatIdentity() { return {}; }

float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float length(Quat q) { return std::sqrt(dot(q, q)); }

Quat normalize(Quat q) {
  const float n = length(q);
  // Quat{} is (0, 0, 0, 1). So an all-zero quaternion, or one with an infinite or NaN component,
  // comes back as the identity, while (0, 0, 0, 2) becomes (0, 0, 0, 1).
  if (n == 0 || !std::isfinite(n)) return {};
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

Quat conjugate(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

// With row vectors "a then b" is the Hamilton product b a.
Quat multiply(Quat a, Quat b) {
  // With b the identity (0, 0, 0, 1), each row reduces to the matching component of a, so
  // multiply(a, identity) returns a.
  return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
          b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
          b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
          b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quat quatRotationAxis(Vec3 axis, float angle) {
  const Vec3 v = normalize(axis);
  const float s = std::sin(angle / 2);
  // Uses half angles: a turn of pi about (0, 0, 5) gives (0, 0, 1, 0).
  return {v.x * s, v.y * s, v.z * s, std::cos(angle / 2)};
}

Quat quatFromMatrix(const Mat4& m) {
  // Taken from the largest of w, x, y, z so the square root never sees a small number.
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  Quat q;
  if (trace > 0) {
    // For the identity the trace is 3 and s = 2 sqrt(4) = 4, so w = 1 and x = y = z = 0. For the
    // matrix rotationQuat builds, m[1][2] - m[2][1] = 4wx, so dividing by s = 4w leaves x.
    const float s = std::sqrt(trace + 1.0f) * 2;  // 4 w
    q.w = s / 4;
    q.x = (m.m[1][2] - m.m[2][1]) / s;
    q.y = (m.m[2][0] - m.m[0][2]) / s;
    q.z = (m.m[0][1] - m.m[1][0]) / s;
  } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
    // A half turn about x has diagonal (1, -1, -1) and trace -1, so this branch runs: s = 4, x = 1
    // and w = 0.
    const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2;  // 4 x
    q.w = (m.m[1][2] - m.m[2][1]) / s;
    q.x = s / 4;
    q.y = (m.m[0][1] + m.m[1][0]) / s;
    q.z = (m.m[2][0] + m.m[0][2]) / s;
  } else if (m.m[1][1] > m.m[2][2]) {
    const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2;  // 4 y
    q.w = (m.m[2][0] - m.m[0][2]) / s;
    q.x = (m.m[0][1] + m.m[1][0]) / s;
    q.y = s / 4;
    q.z = (m.m[1][2] + m.m[2][1]) / s;
  } else {
    const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2;  // 4 z
    q.w = (m.m[0][1] - m.m[1][0]) / s;
    q.x = (m.m[2][0] + m.m[0][2]) / s;
    q.y = (m.m[1][2] + m.m[2][1]) / s;
    q.z = s / 4;
  }
  // Renormalizing absorbs rounding in the matrix entries.
  return normalize(q);
}

Mat4 rotationQuat(Quat q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Only the upper 3 x 3 is overwritten, so the rest keeps identity's values. The formulas assume
  // q has unit length.
  Mat4 r = identity();
  r.m[0][0] = 1 - 2 * (yy + zz);
  r.m[0][1] = 2 * (xy + wz);
  r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz);
  r.m[1][1] = 1 - 2 * (xx + zz);
  r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy);
  r.m[2][1] = 2 * (yz - wx);
  r.m[2][2] = 1 - 2 * (xx + yy);
  return r;
}

Quat slerp(Quat a, Quat b, float t) {
  float cosine = dot(a, b);
  // q and -q are the same rotation; the nearer of the two takes the short way round.
  if (cosine < 0) {
    cosine = -cosine;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float wa = 1 - t, wb = t;
  // Weights default to a straight blend, and the arc formula is used only when the angle is wide
  // enough for sin(angle) to divide by. For example, take a = identity, b = 90 degrees about z (0,
  // 0, 0.7071, 0.7071) and t = 0.5. The cosine is 0.7071 and the angle pi/4, so wa = wb = 0.3827 /
  // 0.7071 = 0.541, giving (0, 0, 0.3827, 0.9239), a 45-degree turn.
  if (cosine < 0.9999f) {
    const float angle = std::acos(cosine);
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  // The final normalize matters mostly for the straight blend, whose sum is shorter than unit
  // length.
  return normalize(Quat{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z,
                        wa * a.w + wb * b.w});
}

}  // namespace vexlor::maths3d
