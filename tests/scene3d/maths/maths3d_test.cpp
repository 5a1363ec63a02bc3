// The shared 3D maths library against hand-computed results.
#include "scene3d/maths/maths3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vexlor::maths3d {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// An absolute tolerance, fit for the small, hand-worked values these tests compare.
constexpr float kTol = 1e-5f;

// Fills m[i][j] from row i, element j of the nested list, so matrices read as written, row by row.
Mat4 rows(std::initializer_list<std::initializer_list<float>> r) {
  Mat4 m;
  int i = 0;
  for (auto row : r) {
    int j = 0;
    for (float v : row) m.m[i][j++] = v;
    ++i;
  }
  return m;
}

// Reports each element that misses with its indices. Passing a tolerance of 0 demands exact
// equality.
void expectNear(const Mat4& actual, const Mat4& expected, float tol = kTol) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tol) << "element [" << i << "][" << j << "]";
}

void expectNear(Vec3 actual, Vec3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A matrix with no special structure. Its transpose and determinant are checked against
// hand-expanded values.
const Mat4 kGeneral = rows({{2, 1, 0, 3}, {0, 1, 4, 1}, {5, 0, 1, 2}, {1, 3, 2, 1}});

// For each case, determinant() and the det that inverse() reports must agree within 1e-4 of its
// size, and the inverse must give identity on either side. Scaling multiplies the scales (2 * 2 *
// 2 = 8, 1 * 3 * 0.5 = 1.5), while rotation and translation contribute 1, so scale-rotate-move is
// 2 * 3 * 4 = 24.
TEST(Maths3d, InverseTimesMatrixIsIdentityWithDeterminant) {
  struct Case {
    const char* name;
    Mat4 m;
    float det;
  };
  const Case cases[] = {
      {"identity", identity(), 1},
      {"scaling", scaling(2, 2, 2), 8},
      {"scaling 1 3 0.5", scaling(1, 3, 0.5f), 1.5f},
      {"translation", translation(4, -2, 7), 1},
      {"rotation", rotationYawPitchRoll(0.3f, -1.1f, 2.0f), 1},
      {"scale rotate move", multiply(multiply(scaling(2, 3, 4), rotationAxis({1, 2, 3}, 0.7f)),
                                     translation(1, 2, 3)),
       24},
      // Expanded by hand along the first row.
      {"general", kGeneral, -114},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(determinant(c.m), c.det, 1e-4f * std::fabs(c.det));
    Mat4 inv;
    float det = 0;
    ASSERT_TRUE(inverse(c.m, inv, &det));
    EXPECT_NEAR(det, c.det, 1e-4f * std::fabs(c.det));
    expectNear(multiply(inv, c.m), identity());
    expectNear(multiply(c.m, inv), identity());
  }
}

TEST(Maths3d, SingularMatrixLeavesResultUntouched) {
  // Row 1 is twice row 0, so the determinant is 0.
  const Mat4 singular = rows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 0, 1}});
  Mat4 result = translation(9, 9, 9);
  float det = 5;
  // On failure inverse() returns false, writes 0 to det, and leaves the result matrix exactly as
  // it was, which the tolerance-0 check proves.
  EXPECT_FALSE(inverse(singular, result, &det));
  EXPECT_EQ(det, 0.0f);
  expectNear(result, translation(9, 9, 9), 0);
}

TEST(Maths3d, MultiplyAppliesLeftOperandFirst) {
  // Scale then move: (1, 0, 0) -> (2, 0, 0) -> (2, 5, 0). The other order gives (1, 5, 0)
  // scaled to (2, 10, 0).
  const Mat4 m = multiply(scaling(2, 2, 2), translation(0, 5, 0));
  expectNear(transformCoord(Vec3{1, 0, 0}, m), {2, 5, 0});
  // kGeneral's m[3][0] = 1 and m[0][3] = 3 trade places.
  EXPECT_EQ(transpose(kGeneral).m[0][3], 1);
  EXPECT_EQ(transpose(kGeneral).m[3][0], 3);
}

TEST(Maths3d, LookAtMatchesHandComputedViews) {
  struct Case {
    const char* name;
    Mat4 actual;
    Mat4 expected;
  };
  const Case cases[] = {
      {"LH along +z", lookAtLH({1, 2, 3}, {1, 2, 10}, {0, 1, 0}),
       rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}})},
      // Right-handed: the camera looks down its -z, so z points from at to eye.
      {"RH along -z", lookAtRH({0, 0, 5}, {0, 0, 0}, {0, 1, 0}),
       rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}})},
      // Looking along +x: x axis = up x z = (0, 0, -1), y axis = z x x = (0, 1, 0).
      {"LH along +x", lookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
       rows({{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}})},
      {"RH along +x", lookAtRH({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
       rows({{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}})},
      // Up need not be perpendicular: it is made so.
      {"LH tilted up", lookAtLH({0, 0, 0}, {0, 0, 4}, {0, 1, 1}),
       rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.actual, c.expected);
  }
  // The point looked at lands on the view's +z axis (LH) or -z axis (RH).
  expectNear(transformCoord(Vec3{3, 1, 2}, lookAtLH({1, 1, 1}, {3, 1, 2}, {0, 1, 0})),
             {0, 0, std::sqrt(5.0f)});
  expectNear(transformCoord(Vec3{3, 1, 2}, lookAtRH({1, 1, 1}, {3, 1, 2}, {0, 1, 0})),
             {0, 0, -std::sqrt(5.0f)});
}

TEST(Maths3d, ProjectionMatricesMatchHandComputedValues) {
  struct Case {
    const char* name;
    Mat4 actual;
    Mat4 expected;
  };
  const Case cases[] = {
      {"perspective LH", perspectiveLH(2, 1, 1, 11),
       rows({{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1.1f, 1}, {0, 0, -1.1f, 0}})},
      {"perspective RH", perspectiveRH(2, 1, 1, 11),
       rows({{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -1.1f, -1}, {0, 0, -1.1f, 0}})},
      // fov 90 degrees: cot(45) = 1; aspect 2 halves x.
      {"fov LH", perspectiveFovLH(kPi / 2, 2, 1, 101),
       rows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}})},
      {"fov RH", perspectiveFovRH(kPi / 2, 2, 1, 101),
       rows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.01f, -1}, {0, 0, -1.01f, 0}})},
      {"ortho LH", orthoLH(4, 2, 2, 12),
       rows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, -0.2f, 1}})},
      {"ortho RH", orthoRH(4, 2, 2, 12),
       rows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.1f, 0}, {0, 0, -0.2f, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.actual, c.expected);
  }
}

TEST(Maths3d, ProjectionsMapNearAndFarToDepthZeroAndOne) {
  struct Case {
    const char* name;
    Mat4 m;
    // RH cameras look down -z, so their plane depths are negative.
    float nearZ, farZ;  // view-space depths of the planes
  };
  const Case cases[] = {
      {"perspective LH", perspectiveLH(2, 2, 0.5f, 50), 0.5f, 50},
      {"perspective RH", perspectiveRH(2, 2, 0.5f, 50), -0.5f, -50},
      {"fov LH", perspectiveFovLH(1.0f, 1.5f, 2, 200), 2, 200},
      {"fov RH", perspectiveFovRH(1.0f, 1.5f, 2, 200), -2, -200},
      {"ortho LH", orthoLH(10, 10, 1, 9), 1, 9},
      {"ortho RH", orthoRH(10, 10, 1, 9), -1, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(transformCoord(Vec3{0.1f, 0.1f, c.nearZ}, c.m).z, 0, kTol);
    EXPECT_NEAR(transformCoord(Vec3{0.1f, 0.1f, c.farZ}, c.m).z, 1, kTol);
  }
}

TEST(Maths3d, RotationsTurnTheWayTheyShould) {
  struct Case {
    const char* name;
    Mat4 m;
    Vec3 in, out;
  };
  // rotationY(pi / 2) turns +x to -z. The axis need not be unit length, and 120 degrees about (1,
  // 1, 1) cycles x to y.
  const Case cases[] = {
      {"x", rotationX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
      {"y", rotationY(kPi / 2), {1, 0, 0}, {0, 0, -1}},
      {"z", rotationZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
      {"axis y", rotationAxis({0, 3, 0}, kPi / 2), {1, 0, 0}, {0, 0, -1}},
      {"axis diagonal", rotationAxis({1, 1, 1}, 2 * kPi / 3), {1, 0, 0}, {0, 1, 0}},
      // Roll first ((1,0,0) -> (0,1,0)), then pitch ((0,1,0) -> (0,0,1)), then yaw.
      {"roll pitch yaw", rotationYawPitchRoll(kPi / 2, kPi / 2, kPi / 2), {1, 0, 0}, {1, 0, 0}},
      {"roll then pitch", rotationYawPitchRoll(0, kPi / 2, kPi / 2), {1, 0, 0}, {0, 0, 1}},
      {"yaw alone", rotationYawPitchRoll(kPi / 2, 0, 0), {1, 0, 0}, {0, 0, -1}},
      {"mirror y = 0", reflect(0, 1, 0, 0), {1, 2, 3}, {1, -2, 3}},
      // y = 1 written unnormalized: 2y - 2 = 0.
      {"mirror y = 1", reflect(0, 2, 0, -2), {0, 3, 0}, {0, -1, 0}},
      {"no plane", reflect(0, 0, 0, 5), {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(transformCoord(c.in, c.m), c.out);
  }
}

TEST(Maths3d, TransformsAndProjection) {
  const Mat4 moveAndScale = multiply(scaling(2, 2, 2), translation(1, 2, 3));
  // Scaling 2 then moving: (1, 1, 1) becomes (2, 2, 2) and then (3, 4, 5).
  expectNear(transformCoord(Vec3{1, 1, 1}, moveAndScale), {3, 4, 5});
  expectNear(transformNormal(Vec3{1, 1, 1}, moveAndScale), {2, 2, 2});  // no translation
  const Vec2 p2 = transformCoord(Vec2{1, 1}, moveAndScale);
  EXPECT_NEAR(p2.x, 3, kTol);
  EXPECT_NEAR(p2.y, 4, kTol);
  // w = 2 divides the result.
  const Mat4 halve = scaling(1, 1, 1);
  Mat4 w2 = halve;
  w2.m[3][3] = 2;
  expectNear(transformCoord(Vec3{4, 6, 8}, w2), {2, 3, 4});
  // With w = 0, translation drops out, so x is just 1 * 2.
  const Vec4 p4 = transform(Vec4{1, 1, 1, 0}, moveAndScale);
  EXPECT_EQ(p4.w, 0);
  EXPECT_NEAR(p4.x, 2, kTol);

  Viewport vp;
  vp.x = 10;
  vp.y = 20;
  vp.width = 640;
  vp.height = 480;
  vp.minZ = 0.25f;
  vp.maxZ = 0.75f;
  const Mat4 id = identity();
  // Screen x = 10 + (x + 1) * 320, y = 20 + (1 - y) * 240, and depth = 0.25 + z * 0.5. So (0, 0,
  // 0.5) gives 330, 260 and 0.5.
  expectNear(project({0, 0, 0.5f}, vp, id, id, id), {330, 260, 0.5f});
  expectNear(project({1, 1, 0}, vp, id, id, id), {650, 20, 0.25f});  // y grows downwards
  expectNear(project({-1, -1, 1}, vp, id, id, id), {10, 500, 0.75f});
  // World, view and projection are applied in that order (the other order would scale
  // the translation and give x = 490).
  expectNear(project({0, 0, 0}, vp, id, translation(1, 0, 0), scaling(0.5f, 0.5f, 1)),
             {650, 260, 0.25f});
}

TEST(Maths3d, VectorHelpers) {
  const Vec3 n = normalize(Vec3{3, 0, 4});
  expectNear(n, {0.6f, 0, 0.8f});
  // A zero vector normalizes to zeros rather than to a division by zero.
  const Vec4 zero = normalize(Vec4{});
  EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0);
  expectNear(cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});

  // Result = v1 + f(v2 - v1) + g(v3 - v1) = (1, 1, 1) + 0.5 * (2, 0, 0) + 0.25 * (0, 4, 0) = (2,
  // 2, 1).
  expectNear(baryCentric(Vec3{1, 1, 1}, Vec3{3, 1, 1}, Vec3{1, 5, 1}, 0.5f, 0.25f), {2, 2, 1});
  // Catmull-Rom passes through the middle two points; on evenly spaced points on a
  // line it moves evenly.
  const Vec3 p0{0, 0, 0}, p1{1, 2, 0}, p2{2, 4, 0}, p3{3, 6, 0};
  expectNear(catmullRom(p0, p1, p2, p3, 0), p1);
  expectNear(catmullRom(p0, p1, p2, p3, 1), p2);
  expectNear(catmullRom(p0, p1, p2, p3, 0.5f), {1.5f, 3, 0});
  // Hermite: end points at 0 and 1, and with tangents equal to the chord, a line.
  const Vec3 a{1, 0, 0}, b{3, 4, 0}, t{2, 4, 0};
  expectNear(hermite(a, t, b, t, 0), a);
  expectNear(hermite(a, t, b, t, 1), b);
  // The chord b - a is (2, 4, 0), so a quarter of the way is a + (0.5, 1, 0).
  expectNear(hermite(a, t, b, t, 0.25f), {1.5f, 1, 0});
  // Zero tangents ease in and out: the midpoint is still the middle.
  expectNear(hermite(a, Vec3{}, b, Vec3{}, 0.5f), {2, 2, 0});
  // With zero tangents the weight on b is 3t^2 - 2t^3, which at t = 0.25 is 0.1875 - 0.03125 =
  // 0.15625 of the 2-unit x span.
  EXPECT_NEAR(hermite(a, Vec3{}, b, Vec3{}, 0.25f).x, 1 + 2 * 0.15625f, kTol);
}

}  // namespace
}  // namespace vexlor::maths3d
