// The vector commands. Each size-generic body is written once as a template over the
// component count; the commands are thin named instances.
#include <cmath>

#include "scene3d/maths/maths3d.h"
#include "scene3d/maths/vector_store.h"
#include "vexlor/vectors.h"

namespace vexlor {

using namespace vectorstore;
namespace m3 = maths3d;

namespace {

template <int N>
using Vec = typename VecOf<N>::Type;

template <int N>
Operand vec(int number, const char* word) {
  return vectorOperand(N, number, word);
}

template <int N>
void setVector(const char* command, int vector, const float (&values)[N]) {
  float* p[1];
  // The word is nullptr here, as it is in GetZVector4 and GetWVector4, so a missing vector is
  // reported by code alone. The values are written only after the vector resolves.
  if (!resolveOperands(command, {vec<N>(vector, nullptr)}, p)) return;
  for (int i = 0; i < N; ++i) p[0][i] = values[i];
}

template <int N>
void copyVector(const char* command, int destination, int source) {
  float* p[2];
  if (!resolveOperands(command,
                       {vec<N>(source, "source vector"), vec<N>(destination, "destination vector")},
                       p))
    return;
  // The source was resolved first, so p[0] is the source and p[1] the destination, the reverse of
  // the parameter order. Copying a vector onto itself rewrites each component with its own value.
  for (int i = 0; i < N; ++i) p[1][i] = p[0][i];
}

// result[i] = f(a[i], b[i]); each component reads its operands before writing, so the
// result may be either operand.
template <int N, typename F>
void combine(const char* command, int result, int a, int b, F f) {
  float* p[3];
  if (!resolveOperands(command,
                       {vec<N>(result, "result vector"), vec<N>(a, "vector a"), vec<N>(b, "vector b")},
                       p))
    return;
  for (int i = 0; i < N; ++i) p[0][i] = f(p[1][i], p[2][i]);
}

template <int N>
void scaleInPlace(const char* command, int vector, float factor) {
  float* p[1];
  if (!resolveOperands(command, {vec<N>(vector, "vector")}, p)) return;
  // DivideVector commands pass 1 / value here, so a value of 0 turns every nonzero component into
  // an infinity and every zero component into NaN.
  for (int i = 0; i < N; ++i) p[0][i] *= factor;
}

template <int N>
int compare(const char* command, int a, int b, bool wantEqual) {
  float* p[2];
  if (!resolveOperands(command, {vec<N>(a, "vector a"), vec<N>(b, "vector b")}, p)) return 0;
  bool equal = true;
  // Uses float ==, so 0.0 and -0.0 compare equal and any NaN component makes the vectors unequal,
  // unlike the bitwise test of IsEqualMatrix. Once a pair differs, && skips the remaining
  // comparisons.
  for (int i = 0; i < N; ++i) equal = equal && p[0][i] == p[1][i];
  // An unresolved operand has already returned 0, for the IsEqual and IsNotEqual commands alike.
  return equal == wantEqual ? 1 : 0;
}

template <int N>
float component(const char* command, int vector, int index, const char* word = "vector") {
  float* p[1];
  if (!resolveOperands(command, {vec<N>(vector, word)}, p)) return 0;
  // index is not checked against N; every caller passes a constant from 0 to N - 1. The 0 returned
  // for an unresolved vector looks the same as a stored zero component.
  return p[0][index];
}

template <int N>
float lengthSquared(const float* v) {
  float sum = 0;
  // The sum is kept in float: (3, 4) gives 9 + 16 = 25.
  for (int i = 0; i < N; ++i) sum += v[i] * v[i];
  return sum;
}

template <int N>
float getLength(const char* command, int vector) {
  float* p[1];
  if (!resolveOperands(command, {vec<N>(vector, "vector")}, p)) return 0;
  // Only the square root is taken in double, on the float sum, before rounding back to float: (3,
  // 4) gives sqrt(25) = 5.
  return static_cast<float>(std::sqrt(static_cast<double>(lengthSquared<N>(p[0]))));
}

template <int N>
float getLengthSquared(const char* command, int vector) {
  float* p[1];
  if (!resolveOperands(command, {vec<N>(vector, "vector")}, p)) return 0;
  // Returns the float sum with no square root, which is enough when only comparing lengths.
  return lengthSquared<N>(p[0]);
}

template <int N>
float dotProduct(const char* command, int a, int b) {
  float* p[2];
  if (!resolveOperands(command, {vec<N>(a, "vector a"), vec<N>(b, "vector b")}, p)) return 0;
  float sum = 0;
  // Sums the products in index order: (1, 2, 3) with (4, 5, 6) gives 4 + 10 + 18 = 32.
  for (int i = 0; i < N; ++i) sum += p[0][i] * p[1][i];
  return sum;
}

template <int N>
void scaleVector(const char* command, int result, int source, float s) {
  float* p[2];
  if (!resolveOperands(command, {vec<N>(result, "result vector"), vec<N>(source, "source vector")},
                       p))
    return;
  // Unlike scaleInPlace, this writes a separate result. Each source component is read before the
  // same index of the result is written, so the result may be the source itself.
  for (int i = 0; i < N; ++i) p[0][i] = p[1][i] * s;
}

template <int N>
void normalizeVector(const char* command, int result, int source) {
  float* p[2];
  if (!resolveOperands(command, {vec<N>(result, "result vector"), vec<N>(source, "source vector")},
                       p))
    return;
  // The source is loaded into the maths type and the normalized value is stored; m3::normalize
  // decides what a zero-length vector becomes.
  store(p[0], m3::normalize(load<Vec<N>>(p[1])));
}

template <int N>
void baryCentric(const char* command, int result, int a, int b, int c, float f, float g) {
  float* p[4];
  if (!resolveOperands(command,
                       {vec<N>(result, "result vector"), vec<N>(a, "vector a"),
                        vec<N>(b, "vector b"), vec<N>(c, "vector c")},
                       p))
    return;
  // f and g go straight to m3::baryCentric, with a, b and c in operand order.
  store(p[0], m3::baryCentric(load<Vec<N>>(p[1]), load<Vec<N>>(p[2]), load<Vec<N>>(p[3]), f, g));
}

// Catmull-Rom and Hermite take four vectors and a weight; `spline` is the maths
// function of the right size.
template <int N, typename F>
void spline(const char* command, int result, int a, int b, int c, int d, float s, F f) {
  float* p[5];
  if (!resolveOperands(command,
                       {vec<N>(result, "result vector"), vec<N>(a, "vector a"),
                        vec<N>(b, "vector b"), vec<N>(c, "vector c"), vec<N>(d, "vector d")},
                       p))
    return;
  // The four vectors are passed in operand order a, b, c, d with weight s; f is catmullRomOf or
  // hermiteOf of the same N.
  store(p[0], f(load<Vec<N>>(p[1]), load<Vec<N>>(p[2]), load<Vec<N>>(p[3]), load<Vec<N>>(p[4]), s));
}

template <int N>
Vec<N> catmullRomOf(Vec<N> a, Vec<N> b, Vec<N> c, Vec<N> d, float s) {
  return m3::catmullRom(a, b, c, d, s);
}

template <int N>
Vec<N> hermiteOf(Vec<N> a, Vec<N> b, Vec<N> c, Vec<N> d, float s) {
  return m3::hermite(a, b, c, d, s);
}

// Transforms a vector by a matrix; a missing matrix raises the vector code here.
template <int N, typename F>
void transformBy(const char* command, int result, int source, int matrix, F f) {
  float* p[3];
  if (!resolveOperands(command,
                       {vec<N>(result, "result vector"), vec<N>(source, "source vector"),
                        matrixOperand(matrix, "matrix", kVectorError)},
                       p))
    return;
  // The matrix is loaded whole as m3::Mat4 next to the source vector, and f picks transformCoord,
  // transformNormal or transform for each command.
  store(p[0], f(load<Vec<N>>(p[1]), load<m3::Mat4>(p[2])));
}

}  // namespace

// ---- Set and copy -----------------------------------------------------------------------

void SetVector2(int v, float x, float y) { setVector<2>("SetVector2", v, {x, y}); }
void SetVector3(int v, float x, float y, float z) { setVector<3>("SetVector3", v, {x, y, z}); }
void SetVector4(int v, float x, float y, float z, float w) {
  setVector<4>("SetVector4", v, {x, y, z, w});
}

void CopyVector2(int destination, int source) { copyVector<2>("CopyVector2", destination, source); }
void CopyVector3(int destination, int source) { copyVector<3>("CopyVector3", destination, source); }
void CopyVector4(int destination, int source) { copyVector<4>("CopyVector4", destination, source); }

// ---- Arithmetic -------------------------------------------------------------------------

namespace {
float plus(float a, float b) { return a + b; }
float minus(float a, float b) { return a - b; }
// With equal inputs, larger returns b. A NaN makes b < a false, so larger(NaN, 1) gives 1 but
// larger(1, NaN) gives NaN; smaller follows the same pattern with >.
float larger(float a, float b) { return b < a ? a : b; }
float smaller(float a, float b) { return b > a ? a : b; }
}  // namespace

void AddVector2(int r, int a, int b) { combine<2>("AddVector2", r, a, b, plus); }
void AddVector3(int r, int a, int b) { combine<3>("AddVector3", r, a, b, plus); }
void AddVector4(int r, int a, int b) { combine<4>("AddVector4", r, a, b, plus); }
void SubtractVector2(int r, int a, int b) { combine<2>("SubtractVector2", r, a, b, minus); }
void SubtractVector3(int r, int a, int b) { combine<3>("SubtractVector3", r, a, b, minus); }
void SubtractVector4(int r, int a, int b) { combine<4>("SubtractVector4", r, a, b, minus); }

void MultiplyVector2(int v, float value) { scaleInPlace<2>("MultiplyVector2", v, value); }
void MultiplyVector3(int v, float value) { scaleInPlace<3>("MultiplyVector3", v, value); }
void MultiplyVector4(int v, float value) { scaleInPlace<4>("MultiplyVector4", v, value); }
// Division runs through the reciprocal in scaleInPlace, so DivideVector2(v, 4) multiplies each
// component by 0.25.
void DivideVector2(int v, float value) { scaleInPlace<2>("DivideVector2", v, 1.0f / value); }
void DivideVector3(int v, float value) { scaleInPlace<3>("DivideVector3", v, 1.0f / value); }
void DivideVector4(int v, float value) { scaleInPlace<4>("DivideVector4", v, 1.0f / value); }

// ---- Comparison and components --------------------------------------------------------

int IsEqualVector2(int a, int b) { return compare<2>("IsEqualVector2", a, b, true); }
int IsEqualVector3(int a, int b) { return compare<3>("IsEqualVector3", a, b, true); }
int IsEqualVector4(int a, int b) { return compare<4>("IsEqualVector4", a, b, true); }
int IsNotEqualVector2(int a, int b) { return compare<2>("IsNotEqualVector2", a, b, false); }
int IsNotEqualVector3(int a, int b) { return compare<3>("IsNotEqualVector3", a, b, false); }
int IsNotEqualVector4(int a, int b) { return compare<4>("IsNotEqualVector4", a, b, false); }

float GetXVector2(int v) { return component<2>("GetXVector2", v, 0); }
float GetYVector2(int v) { return component<2>("GetYVector2", v, 1); }
float GetXVector3(int v) { return component<3>("GetXVector3", v, 0); }
float GetYVector3(int v) { return component<3>("GetYVector3", v, 1); }
float GetZVector3(int v) { return component<3>("GetZVector3", v, 2); }
float GetXVector4(int v) { return component<4>("GetXVector4", v, 0); }
float GetYVector4(int v) { return component<4>("GetYVector4", v, 1); }
// These two report a missing vector by code alone.
float GetZVector4(int v) { return component<4>("GetZVector4", v, 2, nullptr); }
float GetWVector4(int v) { return component<4>("GetWVector4", v, 3, nullptr); }

// ---- Lengths and products ---------------------------------------------------------------

float GetLengthVector2(int v) { return getLength<2>("GetLengthVector2", v); }
float GetLengthVector3(int v) { return getLength<3>("GetLengthVector3", v); }
float GetLengthVector4(int v) { return getLength<4>("GetLengthVector4", v); }
float GetLengthSquaredVector2(int v) { return getLengthSquared<2>("GetLengthSquaredVector2", v); }
float GetLengthSquaredVector3(int v) { return getLengthSquared<3>("GetLengthSquaredVector3", v); }
float GetLengthSquaredVector4(int v) { return getLengthSquared<4>("GetLengthSquaredVector4", v); }

float DotProductVector2(int a, int b) { return dotProduct<2>("DotProductVector2", a, b); }
float DotProductVector3(int a, int b) { return dotProduct<3>("DotProductVector3", a, b); }

float GetCCWVector2(int a, int b) {
  float* p[2];
  if (!resolveOperands("GetCCWVector2", {vec<2>(a, "vector a"), vec<2>(b, "vector b")}, p)) return 0;
  // Returns the z of the 2D cross product: positive when b turns counterclockwise from a in a y-up
  // frame, negative when clockwise, and 0 when the two are parallel. For example, (1, 0) and (0,
  // 1) give 1 * 1 - 0 * 0 = 1.
  return p[0][0] * p[1][1] - p[0][1] * p[1][0];
}

// Through a temporary: later components read earlier ones of the operands, which may
// be the result itself.
void CrossProductVector3(int result, int a, int b) {
  float* p[3];
  if (!resolveOperands("CrossProductVector3",
                       {vec<3>(result, "result vector"), vec<3>(a, "vector a"), vec<3>(b, "vector b")},
                       p))
    return;
  store(p[0], m3::cross(load<m3::Vec3>(p[1]), load<m3::Vec3>(p[2])));
}

// ---- Interpolation, extremes, scaling ---------------------------------------------------

void LinearInterpolationVector2(int r, int a, int b, float s) {
  // s = 0 gives a, s = 1 gives b, and values outside 0 to 1 extrapolate. For example, x = 2, y = 6
  // and s = 0.25 give 2 + 0.25 * 4 = 3.
  combine<2>("LinearInterpolationVector2", r, a, b, [s](float x, float y) { return x + s * (y - x); });
}
void LinearInterpolationVector3(int r, int a, int b, float s) {
  combine<3>("LinearInterpolationVector3", r, a, b, [s](float x, float y) { return x + s * (y - x); });
}
void LinearInterpolationVector4(int r, int a, int b, float s) {
  combine<4>("LinearInterpolationVector4", r, a, b, [s](float x, float y) { return x + s * (y - x); });
}

// Works component by component, so the result can mix the inputs: the maximum of (1, 5) and (3, 2)
// is (3, 5).
void MaximizeVector2(int r, int a, int b) { combine<2>("MaximizeVector2", r, a, b, larger); }
void MaximizeVector3(int r, int a, int b) { combine<3>("MaximizeVector3", r, a, b, larger); }
void MaximizeVector4(int r, int a, int b) { combine<4>("MaximizeVector4", r, a, b, larger); }
void MinimizeVector2(int r, int a, int b) { combine<2>("MinimizeVector2", r, a, b, smaller); }
void MinimizeVector3(int r, int a, int b) { combine<3>("MinimizeVector3", r, a, b, smaller); }
void MinimizeVector4(int r, int a, int b) { combine<4>("MinimizeVector4", r, a, b, smaller); }

void ScaleVector2(int r, int source, float s) { scaleVector<2>("ScaleVector2", r, source, s); }
void ScaleVector3(int r, int source, float s) { scaleVector<3>("ScaleVector3", r, source, s); }
void ScaleVector4(int r, int source, float s) { scaleVector<4>("ScaleVector4", r, source, s); }

// ---- Maths-library operations -----------------------------------------------------------

void NormalizeVector2(int r, int source) { normalizeVector<2>("NormalizeVector2", r, source); }
void NormalizeVector3(int r, int source) { normalizeVector<3>("NormalizeVector3", r, source); }
void NormalizeVector4(int r, int source) { normalizeVector<4>("NormalizeVector4", r, source); }

void GetBaryCentricCoordinatesVector2(int r, int a, int b, int c, float f, float g) {
  baryCentric<2>("GetBaryCentricCoordinatesVector2", r, a, b, c, f, g);
}
void GetBaryCentricCoordinatesVector3(int r, int a, int b, int c, float f, float g) {
  baryCentric<3>("GetBaryCentricCoordinatesVector3", r, a, b, c, f, g);
}
void GetBaryCentricCoordinatesVector4(int r, int a, int b, int c, float f, float g) {
  baryCentric<4>("GetBaryCentricCoordinatesVector4", r, a, b, c, f, g);
}

void CatmullRomVector2(int r, int a, int b, int c, int d, float s) {
  spline<2>("CatmullRomVector2", r, a, b, c, d, s, catmullRomOf<2>);
}
void CatmullRomVector3(int r, int a, int b, int c, int d, float s) {
  spline<3>("CatmullRomVector3", r, a, b, c, d, s, catmullRomOf<3>);
}
void CatmullRomVector4(int r, int a, int b, int c, int d, float s) {
  spline<4>("CatmullRomVector4", r, a, b, c, d, s, catmullRomOf<4>);
}

void HermiteVector2(int r, int a, int b, int c, int d, float s) {
  spline<2>("HermiteVector2", r, a, b, c, d, s, hermiteOf<2>);
}
void HermiteVector3(int r, int a, int b, int c, int d, float s) {
  spline<3>("HermiteVector3", r, a, b, c, d, s, hermiteOf<3>);
}
void HermiteVector4(int r, int a, int b, int c, int d, float s) {
  spline<4>("HermiteVector4", r, a, b, c, d, s, hermiteOf<4>);
}

void TransformVectorCoordinates2(int r, int source, int matrix) {
  // Sizes 2 and 3 go through transformCoord, the normal command through transformNormal, and size
  // 4 through transform. Each lambda only fixes the overload for its vector type.
  transformBy<2>("TransformVectorCoordinates2", r, source, matrix,
                 [](m3::Vec2 v, const m3::Mat4& m) { return m3::transformCoord(v, m); });
}
void TransformVectorCoordinates3(int r, int source, int matrix) {
  transformBy<3>("TransformVectorCoordinates3", r, source, matrix,
                 [](m3::Vec3 v, const m3::Mat4& m) { return m3::transformCoord(v, m); });
}
void TransformVectorNormalCoordinates3(int r, int source, int matrix) {
  transformBy<3>("TransformVectorNormalCoordinates3", r, source, matrix,
                 [](m3::Vec3 v, const m3::Mat4& m) { return m3::transformNormal(v, m); });
}
void TransformVectorCoordinates4(int r, int source, int matrix) {
  transformBy<4>("TransformVectorCoordinates4", r, source, matrix,
                 [](m3::Vec4 v, const m3::Mat4& m) { return m3::transform(v, m); });
}

}  // namespace vexlor
