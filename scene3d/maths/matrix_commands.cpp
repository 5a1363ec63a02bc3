// The matrix commands and ProjectVector3.
#include <cstring>

#include "scene3d/maths/maths3d.h"
#include "scene3d/maths/vector_module.h"
#include "scene3d/maths/vector_store.h"
#include "vexlor/vectors.h"

namespace vexlor {

using namespace vectorstore;
namespace m3 = maths3d;

namespace {

// Replaces one matrix with a freshly built one.
template <typename F>
void build(const char* command, int matrix, F make, int missingCode = kMatrixError) {
  // make runs only after resolveOperands succeeds, so an unresolved matrix means nothing is built
  // or written. The lambdas capture their numbers by value, so those numbers are still valid when
  // make is called here.
  float* p[1];
  if (!resolveOperands(command, {matrixOperand(matrix, "matrix", missingCode)}, p)) return;
  store(p[0], make());
}

template <typename F>
void elementwise(const char* command, int result, int a, int b, F f) {
  float* p[3];
  if (!resolveOperands(command,
                       {matrixOperand(result, "result matrix"), matrixOperand(a, "matrix a"),
                        matrixOperand(b, "matrix b")},
                       p))
    return;
  // Each element i of a and b is read before element i of the result is written, and no later step
  // reads index i again. The result may therefore be a or b: AddMatrix(1, 1, 1) doubles matrix 1.
  for (int i = 0; i < 16; ++i) p[0][i] = f(p[1][i], p[2][i]);
}

void scaleElements(const char* command, int matrix, float factor) {
  float* p[1];
  if (!resolveOperands(command, {matrixOperand(matrix, "matrix")}, p)) return;
  for (int i = 0; i < 16; ++i) p[0][i] *= factor;
}

int compareBits(const char* command, int a, int b, bool wantEqual) {
  float* p[2];
  if (!resolveOperands(command, {matrixOperand(a, "matrix a"), matrixOperand(b, "matrix b")}, p))
    return 0;
  // memcmp compares the 64 bytes bit for bit. So 0.0f and -0.0f count as different, and two
  // matrices holding the same NaN bits count as equal, unlike the == test the vector commands use.
  const bool equal = std::memcmp(p[0], p[1], 16 * sizeof(float)) == 0;
  // When wantEqual is false, equal matrices give 0 and differing ones give 1. An unresolved
  // operand has already returned 0, for IsEqualMatrix and IsNotEqualMatrix alike.
  return equal == wantEqual ? 1 : 0;
}

void lookAt(const char* command, int result, int eye, int at, int up, bool rightHanded) {
  float* p[4];
  if (!resolveOperands(command,
                       {matrixOperand(result, "result matrix"),
                        vectorOperand(3, eye, "eye vector"), vectorOperand(3, at, "at vector"),
                        vectorOperand(3, up, "up vector")},
                       p))
    return;
  const auto e = load<m3::Vec3>(p[1]), a = load<m3::Vec3>(p[2]), u = load<m3::Vec3>(p[3]);
  // Eye, at and up come from p[1] to p[3], after the result matrix in p[0]. rightHanded chooses
  // lookAtRH or lookAtLH, which is the only difference between the two Build commands.
  store(p[0], rightHanded ? m3::lookAtRH(e, a, u) : m3::lookAtLH(e, a, u));
}

}  // namespace

void GetWorldMatrix(int matrix) {
  // Resets the matrix to identity exactly as SetIdentityMatrix does, except that a missing matrix
  // is reported with kVectorError instead of the default kMatrixError.
  build("GetWorldMatrix", matrix, [] { return m3::identity(); }, kVectorError);
}

void CopyMatrix(int source, int destination) {
  float* p[2];
  if (!resolveOperands("CopyMatrix",
                       {matrixOperand(source, "source matrix"),
                        matrixOperand(destination, "destination matrix")},
                       p))
    return;
  // memmove keeps CopyMatrix(n, n) defined, since both pointers are then the same block. The
  // source was resolved first, so p[1] is the destination.
  std::memmove(p[1], p[0], 16 * sizeof(float));
}

void AddMatrix(int result, int a, int b) {
  elementwise("AddMatrix", result, a, b, [](float x, float y) { return x + y; });
}

void SubtractMatrix(int result, int a, int b) {
  elementwise("SubtractMatrix", result, a, b, [](float x, float y) { return x - y; });
}

void MultiplyMatrix(int result, int a, int b) {
  float* p[3];
  if (!resolveOperands("MultiplyMatrix",
                       {matrixOperand(result, "result matrix"), matrixOperand(a, "matrix a"),
                        matrixOperand(b, "matrix b")},
                       p))
    return;
  // store writes p[0] only after multiply has returned. Operand order matters, because multiply(a,
  // b) and multiply(b, a) differ in general.
  store(p[0], m3::multiply(load<m3::Mat4>(p[1]), load<m3::Mat4>(p[2])));
}

void MultiplyMatrix(int matrix, float value) { scaleElements("MultiplyMatrix", matrix, value); }
// Divides by multiplying each element by the reciprocal. A value of 0 makes the factor infinite,
// so nonzero elements become infinities and zero elements become NaN.
void DivideMatrix(int matrix, float value) { scaleElements("DivideMatrix", matrix, 1.0f / value); }

int IsEqualMatrix(int a, int b) { return compareBits("IsEqualMatrix", a, b, true); }
int IsNotEqualMatrix(int a, int b) { return compareBits("IsNotEqualMatrix", a, b, false); }

void SetIdentityMatrix(int matrix) {
  build("SetIdentityMatrix", matrix, [] { return m3::identity(); });
}

int IsIdentityMatrix(int matrix) {
  float* p[1];
  // Gives 0 both for an unresolved matrix and for one that m3::isIdentity rejects.
  if (!resolveOperands("IsIdentityMatrix", {matrixOperand(matrix, "matrix")}, p)) return 0;
  return m3::isIdentity(load<m3::Mat4>(p[0])) ? 1 : 0;
}

float InverseMatrix(int result, int source) {
  float* p[2];
  if (!resolveOperands("InverseMatrix",
                       {matrixOperand(result, "result matrix"), matrixOperand(source, "source matrix")},
                       p))
    return 0;
  m3::Mat4 inverse;
  float determinant = 0;
  // The result matrix is written only when m3::inverse reports success; otherwise it keeps its old
  // contents. The return is whatever determinant inverse wrote, or the starting 0 if it wrote
  // none. An unresolved operand also returns 0.
  if (m3::inverse(load<m3::Mat4>(p[1]), inverse, &determinant)) store(p[0], inverse);
  return determinant;
}

void TransposeMatrix(int result, int source) {
  float* p[2];
  if (!resolveOperands("TransposeMatrix",
                       {matrixOperand(result, "result matrix"), matrixOperand(source, "source matrix")},
                       p))
    return;
  store(p[0], m3::transpose(load<m3::Mat4>(p[1])));
}

void BuildLookAtRHMatrix(int result, int eye, int at, int up) {
  lookAt("BuildLookAtRHMatrix", result, eye, at, up, true);
}
void BuildLookAtLHMatrix(int result, int eye, int at, int up) {
  lookAt("BuildLookAtLHMatrix", result, eye, at, up, false);
}

void BuildOrthoRHMatrix(int matrix, float w, float h, float zn, float zf) {
  // Like every build command below, this replaces the whole matrix rather than combining the new
  // one with what it held. To rotate an existing transform, build the rotation elsewhere and use
  // MultiplyMatrix.
  build("BuildOrthoRHMatrix", matrix, [=] { return m3::orthoRH(w, h, zn, zf); });
}
void BuildOrthoLHMatrix(int matrix, float w, float h, float zn, float zf) {
  build("BuildOrthoLHMatrix", matrix, [=] { return m3::orthoLH(w, h, zn, zf); });
}
void BuildPerspectiveRHMatrix(int matrix, float w, float h, float zn, float zf) {
  build("BuildPerspectiveRHMatrix", matrix, [=] { return m3::perspectiveRH(w, h, zn, zf); });
}
void BuildPerspectiveLHMatrix(int matrix, float w, float h, float zn, float zf) {
  build("BuildPerspectiveLHMatrix", matrix, [=] { return m3::perspectiveLH(w, h, zn, zf); });
}
void BuildPerspectiveFovRHMatrix(int matrix, float fov, float aspect, float zn, float zf) {
  build("BuildPerspectiveFovRHMatrix", matrix,
        [=] { return m3::perspectiveFovRH(fov, aspect, zn, zf); });
}
void BuildPerspectiveFovLHMatrix(int matrix, float fov, float aspect, float zn, float zf) {
  build("BuildPerspectiveFovLHMatrix", matrix,
        [=] { return m3::perspectiveFovLH(fov, aspect, zn, zf); });
}

void BuildReflectionMatrix(int matrix, float a, float b, float c, float d) {
  build("BuildReflectionMatrix", matrix, [=] { return m3::reflect(a, b, c, d); });
}

void BuildRotationAxisMatrix(int result, int axis, float angle) {
  float* p[2];
  if (!resolveOperands("BuildRotationAxisMatrix",
                       {matrixOperand(result, "result matrix"),
                        vectorOperand(3, axis, "rotation axis vector")},
                       p))
    return;
  // The axis is a numbered 3-vector, loaded whole before the rotation about it is stored in the
  // result matrix.
  store(p[0], m3::rotationAxis(load<m3::Vec3>(p[1]), angle));
}

void RotateXMatrix(int matrix, float angle) {
  build("RotateXMatrix", matrix, [=] { return m3::rotationX(angle); });
}
void RotateYMatrix(int matrix, float angle) {
  build("RotateYMatrix", matrix, [=] { return m3::rotationY(angle); });
}
void RotateZMatrix(int matrix, float angle) {
  build("RotateZMatrix", matrix, [=] { return m3::rotationZ(angle); });
}
void RotateYawPitchRollMatrix(int matrix, float yaw, float pitch, float roll) {
  build("RotateYawPitchRollMatrix", matrix,
        [=] { return m3::rotationYawPitchRoll(yaw, pitch, roll); });
}
void ScaleMatrix(int matrix, float x, float y, float z) {
  build("ScaleMatrix", matrix, [=] { return m3::scaling(x, y, z); });
}
void TranslateMatrix(int matrix, float x, float y, float z) {
  build("TranslateMatrix", matrix, [=] { return m3::translation(x, y, z); });
}

void ProjectVector3(int result, int source, int projection, int view, int world) {
  float* p[5];
  if (!resolveOperands("ProjectVector3",
                       {vectorOperand(3, result, "result vector"),
                        vectorOperand(3, source, "source vector"),
                        matrixOperand(projection, "projection matrix", kVectorError),
                        matrixOperand(view, "view matrix", kVectorError),
                        matrixOperand(world, "world matrix", kVectorError)},
                       p))
    return;
  // currentViewport() is read at the moment of the call, so the projection depends on whatever it
  // returns then. The matrices go to m3::project in projection, view, world order, and each
  // reports a missing matrix with kVectorError.
  store(p[0], m3::project(load<m3::Vec3>(p[1]), currentViewport(), load<m3::Mat4>(p[2]),
                          load<m3::Mat4>(p[3]), load<m3::Mat4>(p[4])));
}

}  // namespace vexlor
