// Quaternions against the matrix builders they must agree with.
#include "scene3d/maths/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vexlor::maths3d {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void expectNear(const Mat4& actual, const Mat4& expected, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tol) << "element [" << i << "][" << j << "]";
}

// The same rotation, whichever sign the quaternion carries.
void expectSameRotation(Quat a, Quat b, float tol = 1e-5f) {
  EXPECT_NEAR(std::fabs(dot(a, b)), 1.0f, tol) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

TEST(Quaternion, AxisRotationMatchesTheMatrixBuilders) {
  struct Case {
    const char* name;
    Vec3 axis;
    float angle;
    Mat4 matrix;
  };
  const Case cases[] = {
      {"x quarter", {1, 0, 0}, kPi / 2, rotationX(kPi / 2)},
      {"y 30 degrees", {0, 1, 0}, kPi / 6, rotationY(kPi / 6)},
      {"z minus 2", {0, 0, 1}, -2, rotationZ(-2)},
      {"skew axis, unnormalized", {1, 2, 3}, 0.7f, rotationAxis({1, 2, 3}, 0.7f)},
      // Near a half turn the matrix's trace is about -1: the other branches of the
      // conversion back are taken.
      {"x half turn", {1, 0, 0}, kPi, rotationX(kPi)},
      {"y half turn", {0, 1, 0}, kPi, rotationY(kPi)},
      {"z almost half", {0.1f, 0.2f, 1}, 3.1f, rotationAxis({0.1f, 0.2f, 1}, 3.1f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Quat q = quatRotationAxis(c.axis, c.angle);
    expectNear(rotationQuat(q), c.matrix);
    expectSameRotation(quatFromMatrix(c.matrix), q);
  }
}

TEST(Quaternion, ProductAppliesTheFirstRotationFirst) {
  const Quat a = quatRotationAxis({1, 0, 0}, 0.4f), b = quatRotationAxis({0, 1, 1}, 1.3f);
  expectNear(rotationQuat(multiply(a, b)), multiply(rotationQuat(a), rotationQuat(b)));
  expectNear(rotationQuat(multiply(a, conjugate(a))), identity());
}

TEST(Quaternion, SlerpKeepsAConstantSpeedOnTheShorterArc) {
  const Quat a = quatRotationAxis({0, 1, 0}, 0.2f), b = quatRotationAxis({0, 1, 0}, 1.4f);
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    SCOPED_TRACE(t);
    expectSameRotation(slerp(a, b, t), quatRotationAxis({0, 1, 0}, 0.2f + 1.2f * t));
  }
  // -b is b: the blend must still pass through the angles between, not go the long way.
  const Quat minusB{-b.x, -b.y, -b.z, -b.w};
  expectSameRotation(slerp(a, minusB, 0.5f), quatRotationAxis({0, 1, 0}, 0.8f));
  // Equal keys: no division by a vanishing sine.
  const Quat same = slerp(a, a, 0.3f);
  EXPECT_TRUE(std::isfinite(same.w));
  expectSameRotation(same, a);
}

TEST(Quaternion, ZeroQuaternionNormalizesToTheIdentity) {
  const Quat q = normalize(Quat{0, 0, 0, 0});
  EXPECT_EQ(q.w, 1.0f);
  expectNear(rotationQuat(q), identity());
}

}  // namespace
}  // namespace vexlor::maths3d
