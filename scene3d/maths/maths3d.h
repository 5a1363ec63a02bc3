// The 3D maths library shared by the vector commands, the 3D modules and the software
// rasterizer's fixed-function stage: 2-, 3- and 4-vectors, 4x4 matrices and the usual
// builders. It holds no engine state.
//
// Conventions: single precision throughout; matrices are row-major (m[row][col]) and
// transform row vectors (v' = v * M), so translation sits in the fourth row and a
// product A * B applies A first. Angles are radians.
//
// Every function takes its operands by value or const reference and returns a new
// value, so a result may safely replace one of its operands.
#pragma once

#include <cstdint>

namespace vexlor::maths3d {

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
  float m[4][4] = {};
};

// A rectangle of the render target in pixels plus the depth range it maps to.
struct Viewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

// ---- Vectors ------------------------------------------------------------------------

float length(Vec2 v);
float length(Vec3 v);
float length(Vec4 v);
float dot(Vec2 a, Vec2 b);
float dot(Vec3 a, Vec3 b);
float dot(Vec4 a, Vec4 b);
Vec3 cross(Vec3 a, Vec3 b);

// A zero-length vector normalizes to the zero vector.
Vec2 normalize(Vec2 v);
Vec3 normalize(Vec3 v);
Vec4 normalize(Vec4 v);

// v1 + f (v2 - v1) + g (v3 - v1).
Vec2 baryCentric(Vec2 v1, Vec2 v2, Vec2 v3, float f, float g);
Vec3 baryCentric(Vec3 v1, Vec3 v2, Vec3 v3, float f, float g);
Vec4 baryCentric(Vec4 v1, Vec4 v2, Vec4 v3, float f, float g);

// The Catmull-Rom spline through v1 (s = 0) and v2 (s = 1), shaped by v0 and v3.
Vec2 catmullRom(Vec2 v0, Vec2 v1, Vec2 v2, Vec2 v3, float s);
Vec3 catmullRom(Vec3 v0, Vec3 v1, Vec3 v2, Vec3 v3, float s);
Vec4 catmullRom(Vec4 v0, Vec4 v1, Vec4 v2, Vec4 v3, float s);

// The Hermite spline from v1 (tangent t1) at s = 0 to v2 (tangent t2) at s = 1.
Vec2 hermite(Vec2 v1, Vec2 t1, Vec2 v2, Vec2 t2, float s);
Vec3 hermite(Vec3 v1, Vec3 t1, Vec3 v2, Vec3 t2, float s);
Vec4 hermite(Vec4 v1, Vec4 t1, Vec4 v2, Vec4 t2, float s);

// (x, y, 0, 1) or (x, y, z, 1) times m, divided by the resulting w.
Vec2 transformCoord(Vec2 v, const Mat4& m);
Vec3 transformCoord(Vec3 v, const Mat4& m);
// (x, y, z, 0) times m: directions and normals, no translation.
Vec3 transformNormal(Vec3 v, const Mat4& m);
// The full 4-vector times m.
Vec4 transform(Vec4 v, const Mat4& m);
Vec4 transform(Vec3 v, const Mat4& m);  // w taken as 1, no divide

// Object space to the viewport: world * view * projection, divide by w, then the
// viewport's x, y and depth mapping (y grows downwards on the target).
Vec3 project(Vec3 v, const Viewport& viewport, const Mat4& projection, const Mat4& view,
             const Mat4& world);

// ---- Matrices -----------------------------------------------------------------------

Mat4 identity();
bool isIdentity(const Mat4& m);
Mat4 multiply(const Mat4& a, const Mat4& b);  // a * b: a applied first
Mat4 transpose(const Mat4& m);
float determinant(const Mat4& m);
// Writes the inverse and returns true; a singular matrix (determinant 0) leaves
// `result` untouched and returns false. The determinant is reported either way.
bool inverse(const Mat4& m, Mat4& result, float* determinantOut = nullptr);

Mat4 lookAtLH(Vec3 eye, Vec3 at, Vec3 up);
Mat4 lookAtRH(Vec3 eye, Vec3 at, Vec3 up);
Mat4 orthoLH(float width, float height, float zNear, float zFar);
Mat4 orthoRH(float width, float height, float zNear, float zFar);
Mat4 perspectiveLH(float width, float height, float zNear, float zFar);
Mat4 perspectiveRH(float width, float height, float zNear, float zFar);
Mat4 perspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Mat4 perspectiveFovRH(float fovY, float aspect, float zNear, float zFar);

// Mirror in the plane a x + b y + c z + d = 0 (normalized first).
Mat4 reflect(float a, float b, float c, float d);
Mat4 rotationX(float angle);
Mat4 rotationY(float angle);
Mat4 rotationZ(float angle);
Mat4 rotationAxis(Vec3 axis, float angle);  // axis normalized first
// Roll about z first, then pitch about x, then yaw about y.
Mat4 rotationYawPitchRoll(float yaw, float pitch, float roll);
Mat4 scaling(float x, float y, float z);
Mat4 translation(float x, float y, float z);

// The angles (x, y, z) of a rotation made as rotationX(x) * rotationY(y) * rotationZ(z)
// (x applied first), read back from its matrix: y = asin(-m[0][2]), x and z from the
// first row and the third column. Rounding can carry m[0][2] just past 1 in magnitude; it
// is held to [-1, 1] there, and at that quarter turn x and z, which then turn about the
// same axis, come out as 0.
Vec3 anglesXYZ(const Mat4& m);

}  // namespace vexlor::maths3d
