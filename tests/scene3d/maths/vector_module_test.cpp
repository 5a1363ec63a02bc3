// The numbered vector and matrix store and its commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "platform/os/window.h"
#include "scene3d/maths/maths3d.h"
#include "scene3d/maths/vector_module.h"
#include "vexlor/vectors.h"

namespace vexlor {
namespace {

namespace os = platform::os;
namespace m3 = maths3d;

constexpr float kPi = std::numbers::pi_v<float>;

class VectorModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters. The error handler is set before the link is built. CoreData is passed
    // last, because until PassCoreData a missing operand shows its message but raises no code, as
    // BeforeCoreDataAMissingOperandIsShownButRaisesNoCode shows.
    fillVectorLink(slot);
    SetErrorHandler(&errorCell);
    // Cleared here so that messages() sees only the boxes raised by this test.
    os::headless::clearMessageBoxLog();
    link.Constructor(0, 0, 0, 0);
    link.SetErrorHandler(&errorCell);
    link.PassCoreData(GetCoreData());
  }

  void TearDown() override {
    // Destroying the link empties the numbered store, so no item survives into the next test.
    link.Destructor();
    // ViewAndProjectionComeFromCameraZero installs fakeCamera in the shared link table, which
    // outlives the fixture. It is unbound here so that later tests see no camera module.
    GetLinkTable().camera.GetCameraData = nullptr;
    SetErrorHandler(nullptr);
  }

  // The texts of the error boxes shown so far.
  std::vector<std::string> messages() const {
    // Each log entry carries a prefix up to its first '|'. If there is no '|', find returns npos,
    // npos + 1 wraps to 0, and the whole entry is kept.
    std::vector<std::string> texts;
    for (const std::string& entry : os::headless::messageBoxLog())
      texts.push_back(entry.substr(entry.find('|') + 1));
    return texts;
  }

  // Make before Set: setting a missing vector raises 7801, as the "set is code only" case checks.
  static void vector3(int n, float x, float y, float z) {
    MakeVector3(n);
    SetVector3(n, x, y, z);
  }

  static m3::Vec3 get3(int n) {
    float v[3];
    GetVector3(v, n);
    return {v[0], v[1], v[2]};
  }

  static m3::Mat4 getMatrix(int n) {
    m3::Mat4 m;
    // Reads 16 floats through the address of m.m[0][0], so it relies on the 4 x 4 array being
    // contiguous.
    GetMatrix(&m.m[0][0], n);
    return m;
  }

  // Value-initialised and declared before link, so the reference binds to a member that is already
  // built. The link lives exactly as long as the fixture.
  VectorLink slot{};
  ModuleLink& link = slot.life;
  // Receives the code of the last error. Tests reset it to 0 before each check they make.
  int errorCell = 0;
};

void expectNear(m3::Vec3 actual, m3::Vec3 expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

void expectNear(const m3::Mat4& actual, const m3::Mat4& expected, float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tol) << i << "," << j;
}

// Compares raw bytes, so -0 differs from 0 and two NaNs with the same pattern match. This is used
// where a result must be exact to the bit.
bool sameBits(const m3::Mat4& a, const m3::Mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- The store --------------------------------------------------------------------------

TEST_F(VectorModuleTest, OneNumberNamesOneItemOfAnyKind) {
  EXPECT_EQ(MakeMatrix4(5), 1);
  // Number 5 now names a 3-vector. The view-matrix command below therefore meets a wrong kind,
  // which raises 7801 with no box.
  vector3(5, 1, 2, 3);  // replaces the matrix
  GetViewMatrix(5);
  EXPECT_EQ(errorCell, 7801);
  EXPECT_TRUE(messages().empty());
  expectNear(get3(5), {1, 2, 3}, 0);

  // Any int is a number; deleting through any kind's command removes the item.
  for (int n : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    // Covers 0, negatives and both int extremes: no number is reserved.
    MakeVector2(n);
    EXPECT_EQ(MathItemExist(n), 1) << n;
  }
  MakeMatrix4(7);
  // Deleting does not check the kind: a 4-vector command removes a matrix.
  EXPECT_EQ(DeleteVector4(7), 1);
  EXPECT_EQ(MathItemExist(7), 0);
  errorCell = 0;
  EXPECT_EQ(DeleteMatrix4(12345), 1);  // missing: no error
  EXPECT_EQ(errorCell, 0);
}

TEST_F(VectorModuleTest, NewItemsAreZeroAndANewMatrixIsNotTheIdentity) {
  MakeMatrix4(1);
  EXPECT_EQ(IsIdentityMatrix(1), 0);
  // A new matrix is all zero bits, the same as a value-initialised Mat4.
  EXPECT_TRUE(sameBits(getMatrix(1), m3::Mat4{}));
  SetIdentityMatrix(1);
  EXPECT_EQ(IsIdentityMatrix(1), 1);
  MakeMatrix4(2);
  // Fetches the world matrix, which the check below shows to be the identity.
  GetWorldMatrix(2);
  EXPECT_EQ(IsIdentityMatrix(2), 1);
  MakeVector4(3);
  EXPECT_EQ(GetLengthVector4(3), 0);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(VectorModuleTest, CopyArgumentOrdersDiffer) {
  vector3(1, 0, 0, 0);
  vector3(2, 7, 8, 9);
  CopyVector3(1, 2);  // destination first
  expectNear(get3(1), {7, 8, 9}, 0);

  MakeMatrix4(1);
  TranslateMatrix(1, 1, 2, 3);
  MakeMatrix4(2);
  CopyMatrix(1, 2);  // source first
  EXPECT_TRUE(sameBits(getMatrix(2), m3::translation(1, 2, 3)));
}

TEST_F(VectorModuleTest, ResultMayBeAnOperand) {
  MakeVector2(1);
  SetVector2(1, 1, 2);
  MakeVector2(2);
  SetVector2(2, 10, 20);
  // The result slot is also operand a, giving 1 + 10 = 11 and 2 + 20 = 22.
  AddVector2(1, 1, 2);
  EXPECT_EQ(GetXVector2(1), 11);
  EXPECT_EQ(GetYVector2(1), 22);

  // Each component of a cross product reads components the earlier ones would overwrite.
  vector3(3, 1, 2, 3);
  vector3(4, 4, 5, 6);
  CrossProductVector3(3, 3, 4);
  // (1,2,3) x (4,5,6) = (2*6-3*5, 3*1*4-1*6, 1*5-2*4) = (-3, 6, -3).
  expectNear(get3(3), {-3, 6, -3}, 0);

  MakeMatrix4(3);
  ScaleMatrix(3, 2, 2, 2);
  MakeMatrix4(4);
  TranslateMatrix(4, 1, 0, 0);
  // The expected value is scale times translation, matched with zero tolerance.
  MultiplyMatrix(3, 3, 4);
  expectNear(getMatrix(3), m3::multiply(m3::scaling(2, 2, 2), m3::translation(1, 0, 0)), 0);

  // A spline with its result in the place of its first point.
  vector3(10, 0, 0, 0);
  vector3(11, 1, 0, 0);
  vector3(12, 2, 0, 0);
  vector3(13, 3, 0, 0);
  CatmullRomVector3(10, 10, 11, 12, 13, 0.5f);
  // With evenly spaced points the spline runs linearly from the second point to the third, so t =
  // 0.5 gives 1 + 0.5 * (2 - 1) = 1.5.
  expectNear(get3(10), {1.5f, 0, 0});
}

TEST_F(VectorModuleTest, DivisionMultipliesByTheSinglePrecisionReciprocal) {
  MakeVector2(1);
  SetVector2(1, 5, 8);
  // 1/4 is exact in float, so 5 * 0.25 = 1.25 with no rounding.
  DivideVector2(1, 4);
  EXPECT_EQ(GetXVector2(1), 1.25f);
  EXPECT_EQ(GetYVector2(1), 2.0f);
  SetVector2(1, 5, 8);
  DivideVector2(1, 3);
  EXPECT_EQ(GetXVector2(1), 5 * (1.0f / 3));  // differs from 5 / 3 in the last bit
  EXPECT_NE(GetXVector2(1), 5.0f / 3);

  MakeMatrix4(2);
  ScaleMatrix(2, 5, 5, 5);
  DivideMatrix(2, 3);
  EXPECT_EQ(getMatrix(2).m[0][0], 5 * (1.0f / 3));

  SetVector2(1, 5, 0);
  // The reciprocal of 0 is +inf. 5 * inf gives inf and 0 * inf gives NaN, and no error code is
  // raised.
  DivideVector2(1, 0);
  EXPECT_TRUE(std::isinf(GetXVector2(1)));
  EXPECT_TRUE(std::isnan(GetYVector2(1)));
  EXPECT_EQ(errorCell, 0);
}

TEST_F(VectorModuleTest, ComparisonRules) {
  // Vectors compare as numbers: -0 equals 0, NaN equals nothing.
  vector3(1, -0.0f, 0, 0);
  vector3(2, 0, 0, 0);
  EXPECT_EQ(IsEqualVector3(1, 2), 1);
  EXPECT_EQ(IsNotEqualVector3(1, 2), 0);
  // A 1e-30 difference already breaks equality: there is no tolerance.
  SetVector3(1, 0, 0, 1e-30f);
  EXPECT_EQ(IsEqualVector3(1, 2), 0);
  EXPECT_EQ(IsNotEqualVector3(1, 2), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MakeVector4(3);
  SetVector4(3, nan, 0, 0, 0);
  EXPECT_EQ(IsEqualVector4(3, 3), 0);
  EXPECT_EQ(IsNotEqualVector4(3, 3), 1);

  // Matrices compare bit patterns: -0 differs from 0, a NaN matrix equals itself.
  MakeMatrix4(4);
  MakeMatrix4(5);
  // Zero times -1 gives -0, so this matrix differs from matrix 4 only in sign bits.
  MultiplyMatrix(5, -1.0f);  // every element -0
  EXPECT_EQ(IsEqualMatrix(4, 5), 0);
  EXPECT_EQ(IsNotEqualMatrix(4, 5), 1);
  EXPECT_EQ(IsEqualMatrix(4, 4), 1);
  // The reciprocal of 0 is +inf, so each element becomes -0 * inf = NaN.
  DivideMatrix(5, 0);  // every element -0 * inf = NaN
  EXPECT_EQ(IsEqualMatrix(5, 5), 1);

  // The identity test compares as numbers: a turn by 0 is the identity with -sin 0 = -0
  // in it.
  RotateZMatrix(4, 0);
  EXPECT_EQ(IsIdentityMatrix(4), 1);
  MakeMatrix4(6);
  SetIdentityMatrix(6);
  // Numerically the identity but not bitwise: the -0 from -sin 0 makes IsEqualMatrix fail.
  EXPECT_EQ(IsEqualMatrix(4, 6), 0);
}

TEST_F(VectorModuleTest, MatrixBuildersReplaceRatherThanAccumulate) {
  MakeMatrix4(1);
  RotateYMatrix(1, 3.14159f);
  const m3::Mat4 once = getMatrix(1);
  RotateYMatrix(1, 3.14159f);
  // The second call rebuilds from scratch, so the bits match the first call exactly.
  EXPECT_TRUE(sameBits(getMatrix(1), once));
  MakeVector3(2);
  vector3(3, 1, 0, 0);
  TransformVectorCoordinates3(2, 3, 1);
  // 3.14159 radians is about a half turn about Y, taking (1,0,0) to about (-1,0,0). Read as
  // degrees, it would barely move the vector.
  expectNear(get3(2), {-1, 0, 0}, 1e-5f);  // a half turn: radians, not degrees
}

TEST_F(VectorModuleTest, InverseReturnsTheDeterminant) {
  MakeMatrix4(1);
  ScaleMatrix(1, 2, 2, 2);
  MakeMatrix4(2);
  // A uniform scale by 2 has determinant 2 * 2 * 2 = 8. Its inverse scales by 0.5 exactly.
  EXPECT_EQ(InverseMatrix(2, 1), 8);
  expectNear(getMatrix(2), m3::scaling(0.5f, 0.5f, 0.5f), 0);

  // A general matrix: inverse times matrix gives the identity.
  MakeMatrix4(3);
  RotateYawPitchRollMatrix(3, 0.4f, 1.2f, -0.7f);
  MakeMatrix4(4);
  TranslateMatrix(4, 3, -4, 5);
  MultiplyMatrix(3, 3, 4);
  // ScaleMatrix replaces matrix 4, so matrix 3 becomes S * (R * T). Its determinant is 1 * 2 * 3 =
  // 6, because rotation and translation have determinant 1.
  ScaleMatrix(4, 1, 2, 3);
  MultiplyMatrix(3, 4, 3);
  EXPECT_NEAR(InverseMatrix(2, 3), 6, 1e-4f);
  MultiplyMatrix(2, 2, 3);
  expectNear(getMatrix(2), m3::identity());

  // Singular: determinant 0 and the result is left alone.
  MakeMatrix4(5);
  SetIdentityMatrix(2);
  // The all-zero matrix 5 is singular, so matrix 2 keeps the identity it held.
  EXPECT_EQ(InverseMatrix(2, 5), 0);
  EXPECT_EQ(IsIdentityMatrix(2), 1);
}

TEST_F(VectorModuleTest, CommandsPassTheirOperandsInOrder) {
  // Each command against the maths library called with the operands in the documented
  // order; operand values are chosen so that any swap changes the result.
  vector3(1, 1, 2, 3);
  vector3(2, -4, 0.5f, 2);
  vector3(3, 0, 7, -1);
  vector3(4, 2, -3, 5);
  MakeVector3(9);
  // Copies of vectors 1 to 4, for calling the library directly.
  const m3::Vec3 a{1, 2, 3}, b{-4, 0.5f, 2}, c{0, 7, -1}, d{2, -3, 5};

  CatmullRomVector3(9, 1, 2, 3, 4, 0.3f);
  expectNear(get3(9), m3::catmullRom(a, b, c, d, 0.3f));
  HermiteVector3(9, 1, 2, 3, 4, 0.3f);  // a and c the ends, b and d their tangents
  expectNear(get3(9), m3::hermite(a, b, c, d, 0.3f));
  GetBaryCentricCoordinatesVector3(9, 1, 2, 3, 0.2f, 0.7f);
  expectNear(get3(9), m3::baryCentric(a, b, c, 0.2f, 0.7f));
  // a - b = (1+4, 2-0.5, 3-2).
  SubtractVector3(9, 1, 2);
  expectNear(get3(9), {5, 1.5f, 1});
  LinearInterpolationVector3(9, 1, 2, 0.25f);
  // a + 0.25 * (b - a) = (1 - 1.25, 2 - 0.375, 3 - 0.25).
  expectNear(get3(9), {-0.25f, 1.625f, 2.75f});
  ScaleVector3(9, 2, 2);
  // Vector 2 times 2, written to 9.
  expectNear(get3(9), {-8, 1, 4});
  NormalizeVector3(9, 4);
  expectNear(get3(9), m3::normalize(d));
  EXPECT_EQ(DotProductVector3(1, 2), -4 + 1 + 6);

  MakeMatrix4(20);
  BuildLookAtLHMatrix(20, 1, 3, 2);
  // The operands are eye a, at c and up b, in that order.
  expectNear(getMatrix(20), m3::lookAtLH(a, c, b));
  BuildLookAtRHMatrix(20, 1, 3, 2);
  expectNear(getMatrix(20), m3::lookAtRH(a, c, b));
  BuildPerspectiveFovLHMatrix(20, kPi / 3, 1.5f, 0.5f, 80);
  expectNear(getMatrix(20), m3::perspectiveFovLH(kPi / 3, 1.5f, 0.5f, 80));
  BuildPerspectiveRHMatrix(20, 4, 3, 1, 100);
  expectNear(getMatrix(20), m3::perspectiveRH(4, 3, 1, 100));
  BuildOrthoLHMatrix(20, 4, 3, 1, 100);
  expectNear(getMatrix(20), m3::orthoLH(4, 3, 1, 100));
  BuildRotationAxisMatrix(20, 4, 0.8f);
  expectNear(getMatrix(20), m3::rotationAxis(d, 0.8f));
  BuildReflectionMatrix(20, 0, 1, 0, -1);
  expectNear(getMatrix(20), m3::reflect(0, 1, 0, -1));
  RotateYawPitchRollMatrix(20, 0.1f, 0.2f, 0.3f);
  expectNear(getMatrix(20), m3::rotationYawPitchRoll(0.1f, 0.2f, 0.3f));

  TranslateMatrix(20, 1, 2, 3);
  // Point transform: (1,2,3) plus the translation (1,2,3).
  TransformVectorCoordinates3(9, 1, 20);
  expectNear(get3(9), {2, 4, 6});
  // Normal transform ignores translation, so the vector is unchanged.
  TransformVectorNormalCoordinates3(9, 1, 20);
  expectNear(get3(9), {1, 2, 3});
  MakeVector4(30);
  SetVector4(30, 1, 1, 1, 0);
  MakeVector4(31);
  TransformVectorCoordinates4(31, 30, 20);
  // With w = 0 the translation has no effect, so x stays 1.
  EXPECT_EQ(GetXVector4(31), 1);
  EXPECT_EQ(GetWVector4(31), 0);
  SetVector4(30, 1, 1, 1, 2);
  TransformVectorCoordinates4(31, 30, 20);
  // With w = 2 the translation counts twice: z = 1 + 2 * 3 = 7.
  EXPECT_EQ(GetZVector4(31), 7);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(VectorModuleTest, ScalarResults) {
  MakeVector2(1);
  SetVector2(1, 3, 4);
  MakeVector2(2);
  SetVector2(2, 1, 2);
  EXPECT_EQ(GetLengthVector2(1), 5);
  EXPECT_EQ(GetLengthSquaredVector2(1), 25);
  EXPECT_EQ(DotProductVector2(1, 2), 11);
  // x1*y2 - y1*x2 = 3*2 - 4*1 = 2. Swapping the operands flips the sign.
  EXPECT_EQ(GetCCWVector2(1, 2), 3 * 2 - 4 * 1);
  EXPECT_EQ(GetCCWVector2(2, 1), -2);

  // Extremes per component; with a NaN the rule decides (b < a ? a : b).
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MakeVector4(3);
  SetVector4(3, 1, 5, nan, 2);
  MakeVector4(4);
  SetVector4(4, 2, 4, 3, nan);
  MakeVector4(5);
  // Under b < a ? a : b, a NaN in b wins (w), while a NaN in a loses to b (z = 3). The minimum
  // below gives the same NaN outcomes.
  MaximizeVector4(5, 3, 4);
  EXPECT_EQ(GetXVector4(5), 2);
  EXPECT_EQ(GetYVector4(5), 5);
  EXPECT_EQ(GetZVector4(5), 3);
  EXPECT_TRUE(std::isnan(GetWVector4(5)));
  MinimizeVector4(5, 3, 4);
  EXPECT_EQ(GetXVector4(5), 1);
  EXPECT_EQ(GetYVector4(5), 4);
  EXPECT_EQ(GetZVector4(5), 3);
  EXPECT_TRUE(std::isnan(GetWVector4(5)));
}

// ---- Errors -----------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  std::function<void()> command;
  int code;
  const char* message;  // null: the code alone
};

TEST_F(VectorModuleTest, MissingOperandsRaiseTheirCodeAndNameTheOperand) {
  const ErrorCase cases[] = {
      {"vector getter", [] { EXPECT_EQ(GetXVector2(9), 0); }, 7801,
       "GetXVector2 - vector does not exist"},
      {"operand b", [] { AddVector3(1, 2, 9); }, 7801, "AddVector3 - vector b does not exist"},
      {"source checked before destination", [] { CopyVector3(8, 9); }, 7801,
       "CopyVector3 - source vector does not exist"},
      {"matrix command", [] { CopyMatrix(9, 10); }, 7802,
       "CopyMatrix - source matrix does not exist"},
      {"matrix product", [] { MultiplyMatrix(10, 10, 9); }, 7802,
       "MultiplyMatrix - matrix b does not exist"},
      {"inverse returns 0", [] { EXPECT_EQ(InverseMatrix(10, 9), 0); }, 7802,
       "InverseMatrix - source matrix does not exist"},
      {"world matrix raises the vector code", [] { GetWorldMatrix(9); }, 7801,
       "GetWorldMatrix - matrix does not exist"},
      {"transform matrix raises the vector code", [] { TransformVectorCoordinates3(1, 2, 9); },
       7801, "TransformVectorCoordinates3 - matrix does not exist"},
      {"projection", [] { ProjectVector3(1, 2, 10, 9, 10); }, 7801,
       "ProjectVector3 - view matrix does not exist"},
      {"rotation axis", [] { BuildRotationAxisMatrix(10, 9, 1); }, 7801,
       "BuildRotationAxisMatrix - rotation axis vector does not exist"},
      {"look-at", [] { BuildLookAtLHMatrix(10, 1, 9, 2); }, 7801,
       "BuildLookAtLHMatrix - at vector does not exist"},
      {"spline", [] { HermiteVector3(1, 1, 2, 1, 9, 0); }, 7801,
       "HermiteVector3 - vector d does not exist"},
      {"set is code only", [] { SetVector3(9, 1, 2, 3); }, 7801, nullptr},
      {"z of a 4-vector is code only", [] { EXPECT_EQ(GetZVector4(9), 0); }, 7801, nullptr},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh store in raising mode. It has vectors 1 and 2 and the zero
    // matrix 10, and number 9 is never made.
    link.Destructor();
    link.PassCoreData(GetCoreData());
    vector3(1, 1, 1, 1);
    vector3(2, 2, 2, 2);
    // Matrix codes differ: some matrix operands raise 7802, but the world, transform, projection,
    // look-at and axis commands raise 7801.
    MakeMatrix4(10);
    errorCell = 0;
    os::headless::clearMessageBoxLog();
    c.command();
    EXPECT_EQ(errorCell, c.code);
    if (c.message) {
      EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(messages().empty());
    }
    // Nothing was written.
    expectNear(get3(1), {1, 1, 1}, 0);
    EXPECT_TRUE(sameBits(getMatrix(10), m3::Mat4{}));
  }
}

TEST_F(VectorModuleTest, WrongKindRaises7801WithoutMessageAndChangesNothing) {
  vector3(1, 1, 1, 1);
  MakeVector2(2);
  MakeMatrix4(3);
  const ErrorCase cases[] = {
      {"2-vector as 3-vector", [] { AddVector3(1, 1, 2); }, 7801, nullptr},
      {"matrix as vector", [] { CopyVector3(1, 3); }, 7801, nullptr},
      {"vector as matrix", [] { CopyMatrix(1, 3); }, 7801, nullptr},
      // A wrong kind is found before a missing operand, wherever it is.
      {"kind before existence", [] { AddVector3(9, 1, 2); }, 7801, nullptr},
      {"getter", [] { EXPECT_EQ(GetXVector3(2), 0); }, 7801, nullptr},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    errorCell = 0;
    os::headless::clearMessageBoxLog();
    c.command();
    EXPECT_EQ(errorCell, c.code);
    EXPECT_TRUE(messages().empty());
    expectNear(get3(1), {1, 1, 1}, 0);
    EXPECT_TRUE(sameBits(getMatrix(3), m3::Mat4{}));
  }
}

TEST_F(VectorModuleTest, BeforeCoreDataAMissingOperandIsShownButRaisesNoCode) {
  // Without PassCoreData afterwards, the module stays in the non-raising mode for missing
  // operands.
  link.Destructor();  // back to a module that has not received CoreData
  GetXVector2(9);
  EXPECT_EQ(errorCell, 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"GetXVector2 - vector does not exist"});
  MakeVector2(1);
  GetXVector3(1);  // a wrong kind still raises
  EXPECT_EQ(errorCell, 7801);
}

// ---- Entries for other modules ------------------------------------------------------------

TEST_F(VectorModuleTest, EntriesFillZerosOnError) {
  vector3(1, 1, 2, 3);
  float out[16];
  std::fill(std::begin(out), std::end(out), 9.0f);
  // The entry returns the buffer it was given.
  EXPECT_EQ(GetVector3(out, 1), out);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 9);  // only three floats written

  // A 3-vector read as a 4-vector: four floats are zeroed, 7801 is raised, and no box is shown.
  EXPECT_EQ(GetVector4(out, 1), out);  // wrong kind
  EXPECT_EQ(errorCell, 7801);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0);

  errorCell = 0;
  std::fill(std::begin(out), std::end(out), 9.0f);
  GetVector2(out, 99);
  EXPECT_EQ(errorCell, 7801);
  EXPECT_EQ(messages(), std::vector<std::string>{"GetVector2 - vector does not exist"});
  // A missing item is both shown and raised, and only two floats are zeroed.
  EXPECT_EQ(out[0] + out[1], 0);

  errorCell = 0;
  std::fill(std::begin(out), std::end(out), 9.0f);
  GetMatrix(out, 1);  // wrong kind, no message
  EXPECT_EQ(errorCell, 7801);
  // The log was not cleared, so its one entry is still the GetVector2 box.
  EXPECT_EQ(messages().size(), 1u);
  // All 16 floats are zeroed on a wrong kind.
  for (float f : out) EXPECT_EQ(f, 0);
}

// Only camera 0 yields data, filled with 0 to 39. The checks read the projection from floats 0 to
// 15 and the view from 16 to 31.
const void* fakeCamera(int camera) {
  static float record[40];
  if (camera != 0) return nullptr;
  for (int i = 0; i < 40; ++i) record[i] = static_cast<float>(i);
  return record;
}

TEST_F(VectorModuleTest, ViewAndProjectionComeFromCameraZero) {
  MakeMatrix4(1);
  GetViewMatrix(1);  // no camera module: nothing copied, no error
  EXPECT_TRUE(sameBits(getMatrix(1), m3::Mat4{}));
  EXPECT_EQ(errorCell, 0);

  GetLinkTable().camera.GetCameraData = fakeCamera;
  // The hook is read when CoreData is passed, so it must be set before this call.
  link.PassCoreData(GetCoreData());  // bound with CoreData
  GetProjectionMatrix(1);
  EXPECT_EQ(getMatrix(1).m[0][0], 0);
  EXPECT_EQ(getMatrix(1).m[3][3], 15);
  GetViewMatrix(1);
  EXPECT_EQ(getMatrix(1).m[0][0], 16);
  EXPECT_EQ(getMatrix(1).m[3][3], 31);
}

TEST_F(VectorModuleTest, ProjectVector3UsesTheDisplayViewport) {
  CoreData* core = GetCoreData();
  core->displayWidth = 640;
  core->displayHeight = 480;
  vector3(1, 0, 0, 0);
  vector3(2, 0.5f, 0.5f, 0.5f);
  MakeMatrix4(3);
  SetIdentityMatrix(3);
  MakeMatrix4(4);
  TranslateMatrix(4, 0.5f, 0, 0);
  // The fourth operand is the view matrix. The translation moves (0.5,0.5,0.5) to (1,0.5,0.5). The
  // viewport maps x from [-1,1] to 640, flips y to (1-0.5)/2*480 = 120, and keeps z at 0.5.
  ProjectVector3(1, 2, 3, 3, 4);
  expectNear(get3(1), {640, 120, 0.5f});
  // CoreData is shared, so the display size is reset for the tests that follow.
  core->displayWidth = 0;
  core->displayHeight = 0;
}

}  // namespace
}  // namespace vexlor
