/*
 * Implements the vector, spline and matrix functions declared in maths3d.h in single precision,
 * each a pure function of its arguments. The three spline kinds each write their formula once on
 * scalars, and eachComponent applies it to the matching components of four vectors of any size.
 * Transforms multiply a row vector by the matrix, so the builders put translation in row 3, and
 * project composes world, view and projection in that order. determinant and inverse share the
 * twelve 2x2 minors from minorsOf.
 */
#include "scene3d/maths/maths3d.h"

#include <cmath>

namespace vexlor::maths3d {

// ---- Vectors ------------------------------------------------------------------------

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float length(Vec4 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float dot(Vec4 a, Vec4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec2 normalize(Vec2 v) {
  const float n = length(v);
  // Only an exact zero length is caught; a tiny nonzero vector is still divided.
  if (n == 0) return {};
  return {v.x / n, v.y / n};
}

Vec3 normalize(Vec3 v) {
  const float n = length(v);
  if (n == 0) return {};
  return {v.x / n, v.y / n, v.z / n};
}

Vec4 normalize(Vec4 v) {
  const float n = length(v);
  if (n == 0) return {};
  return {v.x / n, v.y / n, v.z / n, v.w / n};
}

namespace {

// Component-wise helpers so the spline formulas are written once for every size.
template <typename F>
Vec2 eachComponent(Vec2 a, Vec2 b, Vec2 c, Vec2 d, F f) {
  return {f(a.x, b.x, c.x, d.x), f(a.y, b.y, c.y, d.y)};
}
template <typename F>
Vec3 eachComponent(Vec3 a, Vec3 b, Vec3 c, Vec3 d, F f) {
  return {f(a.x, b.x, c.x, d.x), f(a.y, b.y, c.y, d.y), f(a.z, b.z, c.z, d.z)};
}
template <typename F>
Vec4 eachComponent(Vec4 a, Vec4 b, Vec4 c, Vec4 d, F f) {
  return {f(a.x, b.x, c.x, d.x), f(a.y, b.y, c.y, d.y), f(a.z, b.z, c.z, d.z),
          f(a.w, b.w, c.w, d.w)};
}

template <typename V>
V baryCentricOf(V v1, V v2, V v3, float f, float g) {
  // v3 fills the unused fourth slot and the lambda ignores it. With f = g = 0 the result is v1;
  // with f = 1 and g = 0 it is v2.
  return eachComponent(v1, v2, v3, v3, [f, g](float p1, float p2, float p3, float) {
    return p1 + f * (p2 - p1) + g * (p3 - p1);
  });
}

template <typename V>
V catmullRomOf(V v0, V v1, V v2, V v3, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  return eachComponent(v0, v1, v2, v3, [s, s2, s3](float p0, float p1, float p2, float p3) {
    // At s = 0 this reduces to p1, and at s = 1 the terms cancel to p2, so the curve passes
    // through v1 and v2.
    return 0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * s3);
  });
}

template <typename V>
V hermiteOf(V v1, V t1, V v2, V t2, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  // These are the Hermite basis weights. At s = 0 only h1 is 1, and at s = 1 only h3 is 1. At s =
  // 0.5 they are 0.5, 0.125, 0.5 and -0.125.
  const float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h2 = s3 - 2.0f * s2 + s;
  const float h3 = -2.0f * s3 + 3.0f * s2;
  const float h4 = s3 - s2;
  return eachComponent(v1, t1, v2, t2, [=](float p1, float q1, float p2, float q2) {
    return h1 * p1 + h2 * q1 + h3 * p2 + h4 * q2;
  });
}

}  // namespace

Vec2 baryCentric(Vec2 v1, Vec2 v2, Vec2 v3, float f, float g) {
  return baryCentricOf(v1, v2, v3, f, g);
}
Vec3 baryCentric(Vec3 v1, Vec3 v2, Vec3 v3, float f, float g) {
  return baryCentricOf(v1, v2, v3, f, g);
}
Vec4 baryCentric(Vec4 v1, Vec4 v2, Vec4 v3, float f, float g) {
  return baryCentricOf(v1, v2, v3, f, g);
}

Vec2 catmullRom(Vec2 v0, Vec2 v1, Vec2 v2, Vec2 v3, float s) {
  return catmullRomOf(v0, v1, v2, v3, s);
}
Vec3 catmullRom(Vec3 v0, Vec3 v1, Vec3 v2, Vec3 v3, float s) {
  return catmullRomOf(v0, v1, v2, v3, s);
}
Vec4 catmullRom(Vec4 v0, Vec4 v1, Vec4 v2, Vec4 v3, float s) {
  return catmullRomOf(v0, v1, v2, v3, s);
}

Vec2 hermite(Vec2 v1, Vec2 t1, Vec2 v2, Vec2 t2, float s) {
  return hermiteOf(v1, t1, v2, t2, s);
}
Vec3 hermite(Vec3 v1, Vec3 t1, Vec3 v2, Vec3 t2, float s) {
  return hermiteOf(v1, t1, v2, t2, s);
}
Vec4 hermite(Vec4 v1, Vec4 t1, Vec4 v2, Vec4 t2, float s) {
  return hermiteOf(v1, t1, v2, t2, s);
}

Vec4 transform(Vec4 v, const Mat4& m) {
  // Each output part is the dot product of v with one column of m.
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
          v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

Vec4 transform(Vec3 v, const Mat4& m) { return transform(Vec4{v.x, v.y, v.z, 1.0f}, m); }

Vec2 transformCoord(Vec2 v, const Mat4& m) {
  const Vec4 r = transform(Vec4{v.x, v.y, 0.0f, 1.0f}, m);
  return {r.x / r.w, r.y / r.w};
}

Vec3 transformCoord(Vec3 v, const Mat4& m) {
  const Vec4 r = transform(v, m);
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vec3 transformNormal(Vec3 v, const Mat4& m) {
  // With w = 0 the fourth row drops out, so translation(5, 0, 0) leaves (0, 0, 1) as it was.
  const Vec4 r = transform(Vec4{v.x, v.y, v.z, 0.0f}, m);
  return {r.x, r.y, r.z};
}

Vec3 project(Vec3 v, const Viewport& viewport, const Mat4& projection, const Mat4& view,
             const Mat4& world) {
  const Vec3 p = transformCoord(v, multiply(multiply(world, view), projection));
  const float width = static_cast<float>(viewport.width);
  const float height = static_cast<float>(viewport.height);
  // x and y in -1..1 are mapped to pixels, with y flipped. With width 640, p.x = 0 lands at
  // viewport.x + 320, and p.y = 1 lands at viewport.y. z in 0..1 is mapped to minZ..maxZ.
  return {static_cast<float>(viewport.x) + width * (1.0f + p.x) / 2.0f,
          static_cast<float>(viewport.y) + height * (1.0f - p.y) / 2.0f,
          viewport.minZ + p.z * (viewport.maxZ - viewport.minZ)};
}

// ---- Matrices -----------------------------------------------------------------------

Mat4 identity() {
  Mat4 r;
  // Mat4 starts all zero, so only the diagonal needs setting.
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

bool isIdentity(const Mat4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
  return r;
}

Mat4 transpose(const Mat4& m) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

namespace {

// The 2x2 minors of the top two and bottom two rows; the determinant and every
// cofactor are built from these twelve products.
struct Minors {
  float s0, s1, s2, s3, s4, s5;  // rows 0 and 1
  float c0, c1, c2, c3, c4, c5;  // rows 2 and 3
  float det;
};

Minors minorsOf(const float (&a)[4][4]) {
  Minors n;
  // The s values are the minors of rows 0 and 1 for the column pairs (0,1), (0,2), (0,3), (1,2),
  // (1,3), (2,3). The c values are those of rows 2 and 3 in reverse order, so s_k and c_(5-k) use
  // complementary columns.
  n.s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  n.s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  n.s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  n.s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  n.s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  n.s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  n.c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  n.c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  n.c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  n.c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  n.c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  n.c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  // The determinant is a Laplace expansion over the first two rows, the signed sum of s_k *
  // c_(5-k). For the identity only s0 and c5 are 1, giving 1.
  n.det = n.s0 * n.c5 - n.s1 * n.c4 + n.s2 * n.c3 + n.s3 * n.c2 - n.s4 * n.c1 + n.s5 * n.c0;
  return n;
}

}  // namespace

float determinant(const Mat4& m) { return minorsOf(m.m).det; }

bool inverse(const Mat4& m, Mat4& result, float* determinantOut) {
  const auto& a = m.m;
  const Minors n = minorsOf(a);
  // The determinant is reported before the singular test, so callers get it even when the result
  // is false.
  if (determinantOut) *determinantOut = n.det;
  // The zero test is exact; a nearly singular matrix goes on and yields very large entries.
  if (n.det == 0.0f) return false;
  // Each entry below is a cofactor, already placed for the adjugate, times 1/det.
  const float k = 1.0f / n.det;
  Mat4 b;
  b.m[0][0] = (a[1][1] * n.c5 - a[1][2] * n.c4 + a[1][3] * n.c3) * k;
  b.m[0][1] = (-a[0][1] * n.c5 + a[0][2] * n.c4 - a[0][3] * n.c3) * k;
  b.m[0][2] = (a[3][1] * n.s5 - a[3][2] * n.s4 + a[3][3] * n.s3) * k;
  b.m[0][3] = (-a[2][1] * n.s5 + a[2][2] * n.s4 - a[2][3] * n.s3) * k;
  b.m[1][0] = (-a[1][0] * n.c5 + a[1][2] * n.c2 - a[1][3] * n.c1) * k;
  b.m[1][1] = (a[0][0] * n.c5 - a[0][2] * n.c2 + a[0][3] * n.c1) * k;
  b.m[1][2] = (-a[3][0] * n.s5 + a[3][2] * n.s2 - a[3][3] * n.s1) * k;
  b.m[1][3] = (a[2][0] * n.s5 - a[2][2] * n.s2 + a[2][3] * n.s1) * k;
  b.m[2][0] = (a[1][0] * n.c4 - a[1][1] * n.c2 + a[1][3] * n.c0) * k;
  b.m[2][1] = (-a[0][0] * n.c4 + a[0][1] * n.c2 - a[0][3] * n.c0) * k;
  b.m[2][2] = (a[3][0] * n.s4 - a[3][1] * n.s2 + a[3][3] * n.s0) * k;
  b.m[2][3] = (-a[2][0] * n.s4 + a[2][1] * n.s2 - a[2][3] * n.s0) * k;
  b.m[3][0] = (-a[1][0] * n.c3 + a[1][1] * n.c1 - a[1][2] * n.c0) * k;
  b.m[3][1] = (a[0][0] * n.c3 - a[0][1] * n.c1 + a[0][2] * n.c0) * k;
  b.m[3][2] = (-a[3][0] * n.s3 + a[3][1] * n.s1 - a[3][2] * n.s0) * k;
  b.m[3][3] = (a[2][0] * n.s3 - a[2][1] * n.s1 + a[2][2] * n.s0) * k;
  // Every entry goes into the local b first, so result may be the same object as m.
  result = b;
  return true;
}

namespace {

// A view matrix from its three axes: the axes form the columns of the rotation and
// the eye's position, expressed in them, is the translation row.
Mat4 viewFromAxes(Vec3 x, Vec3 y, Vec3 z, Vec3 eye) {
  Mat4 r;
  r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x;
  r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y;
  r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z;
  // The translation row is minus the eye's coordinates along each axis, so the eye itself maps to
  // the origin.
  r.m[3][0] = -dot(x, eye);
  r.m[3][1] = -dot(y, eye);
  r.m[3][2] = -dot(z, eye);
  r.m[3][3] = 1.0f;
  return r;
}

Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

Mat4 lookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  // In the left-handed form z points from eye to at; in the right-handed form it points back, so
  // the target lies on -z.
  const Vec3 z = normalize(minus(at, eye));
  // If up is parallel to the view direction, the cross product is zero, x normalizes to zero, and
  // the matrix collapses.
  const Vec3 x = normalize(cross(up, z));
  // z and x are perpendicular unit vectors, so y = z x x needs no normalizing.
  return viewFromAxes(x, cross(z, x), z, eye);
}

Mat4 lookAtRH(Vec3 eye, Vec3 at, Vec3 up) {
  const Vec3 z = normalize(minus(eye, at));
  const Vec3 x = normalize(cross(up, z));
  return viewFromAxes(x, cross(z, x), z, eye);
}

Mat4 orthoLH(float width, float height, float zNear, float zFar) {
  Mat4 r;
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  // This maps z = zNear to 0 and z = zFar to 1. Example: near 1 and far 101 give 0.01 here and
  // -0.01 in row 3.
  r.m[2][2] = 1.0f / (zFar - zNear);
  r.m[3][2] = zNear / (zNear - zFar);
  r.m[3][3] = 1.0f;
  return r;
}

Mat4 orthoRH(float width, float height, float zNear, float zFar) {
  Mat4 r;
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  // For a right-handed view the visible z is negative: z = -zNear maps to 0 and z = -zFar maps to
  // 1.
  r.m[2][2] = 1.0f / (zNear - zFar);
  r.m[3][2] = zNear / (zNear - zFar);
  r.m[3][3] = 1.0f;
  return r;
}

Mat4 perspectiveLH(float width, float height, float zNear, float zFar) {
  Mat4 r;
  r.m[0][0] = 2.0f * zNear / width;
  r.m[1][1] = 2.0f * zNear / height;
  r.m[2][2] = zFar / (zFar - zNear);
  // w becomes z, and after the divide depth runs from 0 at zNear to 1 at zFar. width and height
  // are the extent of the view volume at the near plane.
  r.m[2][3] = 1.0f;
  r.m[3][2] = zNear * zFar / (zNear - zFar);
  return r;
}

Mat4 perspectiveRH(float width, float height, float zNear, float zFar) {
  Mat4 r;
  r.m[0][0] = 2.0f * zNear / width;
  r.m[1][1] = 2.0f * zNear / height;
  r.m[2][2] = zFar / (zNear - zFar);
  // For a right-handed view w becomes -z, so points in front, at negative z, keep a positive w.
  r.m[2][3] = -1.0f;
  r.m[3][2] = zNear * zFar / (zNear - zFar);
  return r;
}

Mat4 perspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  Mat4 r;
  // yScale is cot(fovY / 2). A fovY of pi/2 gives 1; with aspect 4/3, x is scaled by 0.75.
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  r.m[0][0] = yScale / aspect;
  r.m[1][1] = yScale;
  r.m[2][2] = zFar / (zFar - zNear);
  r.m[2][3] = 1.0f;
  r.m[3][2] = zNear * zFar / (zNear - zFar);
  return r;
}

Mat4 perspectiveFovRH(float fovY, float aspect, float zNear, float zFar) {
  Mat4 r;
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  r.m[0][0] = yScale / aspect;
  r.m[1][1] = yScale;
  r.m[2][2] = zFar / (zNear - zFar);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zNear * zFar / (zNear - zFar);
  return r;
}

Mat4 reflect(float a, float b, float c, float d) {
  // Normalize the plane so that (a, b, c) is a unit normal; a plane without a normal
  // reflects nothing.
  const float n = std::sqrt(a * a + b * b + c * c);
  if (n == 0) {
    a = b = c = d = 0;
  } else {
    a /= n;
    b /= n;
    c /= n;
    d /= n;
  }
  const float p[4] = {a, b, c, d};
  Mat4 r = identity();
  // Each entry becomes the identity value minus 2 * p[i] * p[j] for the first three columns;
  // column 3 stays (0, 0, 0, 1), and row 3 gets the translation -2d * normal. Example: plane (0,
  // 1, 0, 0) only sets m[1][1] to -1. An all-zero plane leaves the identity.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] -= 2.0f * p[j] * p[i];
  return r;
}

Mat4 rotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 r = identity();
  r.m[1][1] = c;
  // The sine placement suits row vectors: at pi/2 the row (0, 1, 0) maps to (0, 0, 1).
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

Mat4 rotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 r = identity();
  r.m[0][0] = c;
  // At pi/2 the row (0, 0, 1) maps to the third row (1, 0, 0).
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

Mat4 rotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Mat4 r = identity();
  r.m[0][0] = c;
  // At pi/2 the row (1, 0, 0) maps to (0, 1, 0).
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

Mat4 rotationAxis(Vec3 axis, float angle) {
  // A zero axis normalizes to zero, so the 3x3 part becomes cos(angle) times the identity.
  const Vec3 v = normalize(axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  Mat4 r = identity();
  r.m[0][0] = t * v.x * v.x + c;
  r.m[0][1] = t * v.x * v.y + s * v.z;
  r.m[0][2] = t * v.x * v.z - s * v.y;
  r.m[1][0] = t * v.x * v.y - s * v.z;
  r.m[1][1] = t * v.y * v.y + c;
  r.m[1][2] = t * v.y * v.z + s * v.x;
  r.m[2][0] = t * v.x * v.z + s * v.y;
  r.m[2][1] = t * v.y * v.z - s * v.x;
  r.m[2][2] = t * v.z * v.z + c;
  return r;
}

Mat4 rotationYawPitchRoll(float yaw, float pitch, float roll) {
  return multiply(multiply(rotationZ(roll), rotationX(pitch)), rotationY(yaw));
}

Mat4 scaling(float x, float y, float z) {
  Mat4 r;
  // Mat4 starts at zero, so the other entries need no clearing.
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  r.m[3][3] = 1.0f;
  return r;
}

Mat4 translation(float x, float y, float z) {
  Mat4 r = identity();
  // With w = 1, (1, 2, 3) times translation(5, 0, 0) gives (6, 2, 3).
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Vec3 anglesXYZ(const Mat4& m) {
  // For the product rotationX * rotationY * rotationZ, row 0 is (cy*cz, cy*sz, -sy), m[1][2] is
  // sx*cy and m[2][2] is cx*cy. That is why y comes from -m[0][2], z from row 0 and x from column
  // 2.
  const float sinY = m.m[0][2];
  // Only values strictly past +-1 take this branch; the angle's sign is opposite to sinY's, so
  // 1.0000001 gives y = -pi/2. Exactly +-1 takes the general path.
  if (sinY > 1.0f || sinY < -1.0f) return {0.0f, std::asin(sinY > 0.0f ? -1.0f : 1.0f), 0.0f};
  return {std::atan2(m.m[1][2], m.m[2][2]), std::asin(-sinY), std::atan2(m.m[0][1], m.m[0][0])};
}

}  // namespace vexlor::maths3d
