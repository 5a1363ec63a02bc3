// Vector and matrix maths on numbered items: 2-, 3- and 4-component vectors and 4x4
// matrices (row-major, transforming row vectors, so A * B applies A first).
//
// Any int names an item, and one number names at most one item of any kind. Commands
// read their operands and write their result into items that must already exist; a
// result may be one of the operands. Angles are radians here.
//
// Errors: an operand of another kind raises 7801. A missing operand raises 7801 for a
// vector (7802 for a matrix in the matrix commands) and shows "<command> - <operand>
// does not exist"; the command then changes nothing and returns 0.
#pragma once

namespace vexlor {

// ---- Items ----------------------------------------------------------------------------

// Each replaces whatever item had the number with a new all-zero item (a new matrix is
// the zero matrix, not the identity). 1 on success, 0 when out of memory.
int MakeVector2(int number);
int MakeVector3(int number);
int MakeVector4(int number);
int MakeMatrix4(int number);
// Each deletes the item of that number whatever its kind; a missing one is no error.
int DeleteVector2(int number);
int DeleteVector3(int number);
int DeleteVector4(int number);
int DeleteMatrix4(int number);
int MathItemExist(int number);  // 1 when any item has the number

// ---- Vectors --------------------------------------------------------------------------

void SetVector2(int vector, float x, float y);
void SetVector3(int vector, float x, float y, float z);
void SetVector4(int vector, float x, float y, float z, float w);

// destination = source (destination first; CopyMatrix takes the source first).
void CopyVector2(int destination, int source);
void CopyVector3(int destination, int source);
void CopyVector4(int destination, int source);

void AddVector2(int result, int a, int b);
void AddVector3(int result, int a, int b);
void AddVector4(int result, int a, int b);
void SubtractVector2(int result, int a, int b);
void SubtractVector3(int result, int a, int b);
void SubtractVector4(int result, int a, int b);

// In place. Dividing multiplies by the single-precision reciprocal of the value.
void MultiplyVector2(int vector, float value);
void MultiplyVector3(int vector, float value);
void MultiplyVector4(int vector, float value);
void DivideVector2(int vector, float value);
void DivideVector3(int vector, float value);
void DivideVector4(int vector, float value);

// Floating-point comparison of every component (so -0 equals 0).
int IsEqualVector2(int a, int b);
int IsEqualVector3(int a, int b);
int IsEqualVector4(int a, int b);
int IsNotEqualVector2(int a, int b);
int IsNotEqualVector3(int a, int b);
int IsNotEqualVector4(int a, int b);

float GetXVector2(int vector);
float GetYVector2(int vector);
float GetXVector3(int vector);
float GetYVector3(int vector);
float GetZVector3(int vector);
float GetXVector4(int vector);
float GetYVector4(int vector);
float GetZVector4(int vector);
float GetWVector4(int vector);

float GetLengthVector2(int vector);
float GetLengthVector3(int vector);
float GetLengthVector4(int vector);
float GetLengthSquaredVector2(int vector);
float GetLengthSquaredVector3(int vector);
float GetLengthSquaredVector4(int vector);

float DotProductVector2(int a, int b);
float DotProductVector3(int a, int b);
float GetCCWVector2(int a, int b);  // a.x * b.y - a.y * b.x
void CrossProductVector3(int result, int a, int b);

// a + s (b - a)
void LinearInterpolationVector2(int result, int a, int b, float s);
void LinearInterpolationVector3(int result, int a, int b, float s);
void LinearInterpolationVector4(int result, int a, int b, float s);

// Per component the larger (smaller) of a and b.
void MaximizeVector2(int result, int a, int b);
void MaximizeVector3(int result, int a, int b);
void MaximizeVector4(int result, int a, int b);
void MinimizeVector2(int result, int a, int b);
void MinimizeVector3(int result, int a, int b);
void MinimizeVector4(int result, int a, int b);

void ScaleVector2(int result, int source, float s);
void ScaleVector3(int result, int source, float s);
void ScaleVector4(int result, int source, float s);

// A zero-length source gives the zero vector.
void NormalizeVector2(int result, int source);
void NormalizeVector3(int result, int source);
void NormalizeVector4(int result, int source);

// a + f (b - a) + g (c - a)
void GetBaryCentricCoordinatesVector2(int result, int a, int b, int c, float f, float g);
void GetBaryCentricCoordinatesVector3(int result, int a, int b, int c, float f, float g);
void GetBaryCentricCoordinatesVector4(int result, int a, int b, int c, float f, float g);

// The Catmull-Rom spline from b (s = 0) to c (s = 1), shaped by a and d.
void CatmullRomVector2(int result, int a, int b, int c, int d, float s);
void CatmullRomVector3(int result, int a, int b, int c, int d, float s);
void CatmullRomVector4(int result, int a, int b, int c, int d, float s);

// The Hermite spline from a (tangent b) at s = 0 to c (tangent d) at s = 1.
void HermiteVector2(int result, int a, int b, int c, int d, float s);
void HermiteVector3(int result, int a, int b, int c, int d, float s);
void HermiteVector4(int result, int a, int b, int c, int d, float s);

// Point through a matrix, divided by the resulting w.
void TransformVectorCoordinates2(int result, int source, int matrix);
void TransformVectorCoordinates3(int result, int source, int matrix);
// Direction through a matrix (no translation).
void TransformVectorNormalCoordinates3(int result, int source, int matrix);
// 4-vector through a matrix.
void TransformVectorCoordinates4(int result, int source, int matrix);
// Object space to screen pixels and depth through world, view and projection and the
// display's current viewport.
void ProjectVector3(int result, int source, int projection, int view, int world);

// ---- Matrices -------------------------------------------------------------------------

void GetWorldMatrix(int matrix);       // the identity
void GetViewMatrix(int matrix);        // camera 0's view matrix
void GetProjectionMatrix(int matrix);  // camera 0's projection matrix

// destination = source (source first; the vector copies take the destination first).
void CopyMatrix(int source, int destination);

void AddMatrix(int result, int a, int b);
void SubtractMatrix(int result, int a, int b);
void MultiplyMatrix(int result, int a, int b);  // a * b: a applied first
void MultiplyMatrix(int matrix, float value);   // every element, in place
void DivideMatrix(int matrix, float value);     // times the reciprocal, in place

// Compare the 16 elements bit for bit (so -0 differs from 0).
int IsEqualMatrix(int a, int b);
int IsNotEqualMatrix(int a, int b);

void SetIdentityMatrix(int matrix);
int IsIdentityMatrix(int matrix);

// result = the inverse of source; returns the determinant. A singular source (the
// determinant 0) leaves the result as it was.
float InverseMatrix(int result, int source);
void TransposeMatrix(int result, int source);

// View matrices looking from eye to at (3-vectors), right- and left-handed.
void BuildLookAtRHMatrix(int result, int eye, int at, int up);
void BuildLookAtLHMatrix(int result, int eye, int at, int up);
// Projections of a view volume width x height at the near plane.
void BuildOrthoRHMatrix(int matrix, float width, float height, float zNear, float zFar);
void BuildOrthoLHMatrix(int matrix, float width, float height, float zNear, float zFar);
void BuildPerspectiveRHMatrix(int matrix, float width, float height, float zNear, float zFar);
void BuildPerspectiveLHMatrix(int matrix, float width, float height, float zNear, float zFar);
// fov: vertical field of view; aspect: width / height.
void BuildPerspectiveFovRHMatrix(int matrix, float fov, float aspect, float zNear, float zFar);
void BuildPerspectiveFovLHMatrix(int matrix, float fov, float aspect, float zNear, float zFar);
// Mirror in the plane a x + b y + c z + d = 0.
void BuildReflectionMatrix(int matrix, float a, float b, float c, float d);
void BuildRotationAxisMatrix(int result, int axis, float angle);

// Each replaces the matrix (it does not multiply into it).
void RotateXMatrix(int matrix, float angle);
void RotateYMatrix(int matrix, float angle);
void RotateZMatrix(int matrix, float angle);
void RotateYawPitchRollMatrix(int matrix, float yaw, float pitch, float roll);
void ScaleMatrix(int matrix, float x, float y, float z);
void TranslateMatrix(int matrix, float x, float y, float z);

}  // namespace vexlor
