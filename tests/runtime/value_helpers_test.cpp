/*
 * Tests the value helpers: conversions between number types, arithmetic, comparisons and string
 * results. Each test feeds edge inputs (NaN, infinities, values out of range, zero divisors, null
 * strings) and checks the exact value each helper returns. The string helpers take the previous
 * result as their first argument and free it only after building the new one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/core_data.h"
#include "vexlor/arrays.h"

namespace vexlor {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Values at or above 2^32, and +inf, give 0xFFFFFFFF. Negatives truncate toward zero and keep the
// low 32 bits, so -2.7 becomes -2, which is 0xFFFFFFFE, and -2^32 gives 0. NaN and -inf give 0.
TEST(ValueHelpers, FloatToUnsignedSaturatesAndWrapsNegatives) {
  struct Case {
    float in;
    unsigned out;
  } cases[] = {
      {0.0f, 0u},          {1.9f, 1u},
      {4294967040.0f, 4294967040u},  // the largest float below 2^32
      {4294967296.0f, 0xFFFFFFFFu},  {1e20f, 0xFFFFFFFFu},
      {kInf, 0xFFFFFFFFu}, {-1.0f, 0xFFFFFFFFu},
      {-2.7f, 0xFFFFFFFEu},  // -2 truncated, low 32 bits
      {-4294967296.0f, 0u},  {kNaN, 0u},
      {-kInf, 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToUnsigned(c.in), c.out) << c.in;
  EXPECT_EQ(DoubleToUnsigned(1e300), 0xFFFFFFFFu);
}

// Conversions truncate toward zero, saturate at the target's limits and turn NaN into 0. For
// example, 2147483648.0 fits in int64 but gives INT_MAX as an int.
TEST(ValueHelpers, FloatingToSignedTruncatesAndSaturates) {
  struct Case {
    double in;
    int toInt;
    std::int64_t toInt64;
  } cases[] = {
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {2147483647.0, INT_MAX, 2147483647},
      {2147483648.0, INT_MAX, 2147483648LL},
      {-2147483649.0, INT_MIN, -2147483649LL},
      {1e19, INT_MAX, INT64_MAX},
      {-1e19, INT_MIN, INT64_MIN},
      {9223372036854775808.0, INT_MAX, INT64_MAX},
      {std::nan(""), 0, 0},
      {-HUGE_VAL, INT_MIN, INT64_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleToInt(c.in), c.toInt) << c.in;
    EXPECT_EQ(DoubleToInt64(c.in), c.toInt64) << c.in;
  }
  EXPECT_EQ(FloatToInt(-2.9f), -2);
  EXPECT_EQ(FloatToInt(3e9f), INT_MAX);
  EXPECT_EQ(FloatToInt(-kInf), INT_MIN);
  EXPECT_EQ(FloatToInt(kNaN), 0);
  EXPECT_EQ(FloatToInt64(1e30f), INT64_MAX);
  // Narrow targets keep the low bits rather than saturating: 300 mod 256 is 44, and -1 becomes
  // 0xFFFF.
  EXPECT_EQ(FloatToByte(300.0f), 44);
  EXPECT_EQ(DoubleToWord(-1.0), 0xFFFF);
  // Doubles beyond float range become an infinity of the same sign.
  EXPECT_EQ(DoubleToFloat(1e300), kInf);
  EXPECT_EQ(DoubleToFloat(-1e300), -kInf);
  EXPECT_TRUE(std::isnan(DoubleToFloat(std::nan(""))));
}

// Widening follows the source's own sign, so 0xFFFFFFFFu becomes 4294967295, not -1. Narrowing
// keeps the low bits, so 0x100000005 gives 5. 16777217 rounds to 16777216 because a float holds
// only 24 significant bits.
TEST(ValueHelpers, IntegersWidenByTheirOwnSignAndNarrowToLowBits) {
  EXPECT_EQ(IntToInt64(-1), -1);
  EXPECT_EQ(UnsignedToInt64(0xFFFFFFFFu), 4294967295LL);
  EXPECT_EQ(ByteToInt(0xFF), 255);
  EXPECT_EQ(WordToInt64(0xFFFF), 65535);
  EXPECT_EQ(IntToUnsigned(-1), 0xFFFFFFFFu);
  EXPECT_EQ(UnsignedToInt(0x80000000u), INT_MIN);
  EXPECT_EQ(IntToByte(300), 44);
  EXPECT_EQ(IntToWord(-2), 0xFFFE);
  EXPECT_EQ(Int64ToInt(0x100000005LL), 5);
  EXPECT_EQ(Int64ToUnsigned(-1), 0xFFFFFFFFu);
  EXPECT_EQ(IntToFloat(16777217), 16777216.0f);
  EXPECT_EQ(UnsignedToDouble(0xFFFFFFFFu), 4294967295.0);
}

// Dividing or taking a remainder by zero of either sign gives 0, not infinity or NaN. Int64
// division truncates toward zero, so -7 / 2 is -3, and INT64_MIN / -1 wraps back to INT64_MIN.
// Addition, subtraction and multiplication wrap, so INT64_MAX * 2 is -2.
TEST(ValueHelpers, ArithmeticByZeroGivesZeroAndOverflowWraps) {
  EXPECT_EQ(DivideFloat(1.0f, 0.0f), 0.0f);
  EXPECT_EQ(DivideFloat(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(DivideFloat(1.0f, -0.0f), 0.0f);
  EXPECT_EQ(ModFloat(5.0f, 0.0f), 0.0f);
  EXPECT_EQ(ModFloat(5.5f, 2.0f), 1.5f);
  EXPECT_EQ(DivideFloat(7.0f, 2.0f), 3.5f);
  EXPECT_EQ(DivideInt64(7, 0), 0);
  EXPECT_EQ(DivideInt64(-7, 2), -3);
  EXPECT_EQ(DivideInt64(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(AddInt64(INT64_MAX, 1), INT64_MIN);
  EXPECT_EQ(SubtractInt64(INT64_MIN, 1), INT64_MAX);
  EXPECT_EQ(MultiplyInt64(INT64_MAX, 2), -2);
  EXPECT_EQ(PowerDouble(2.0, 0.5), std::sqrt(2.0));
}

// Powers are computed as doubles and then converted. 2^-1 = 0.5 truncates to 0, and 2^40 saturates
// to INT_MAX. Byte and word results keep their low bits: 2^9 = 512 gives 0, and 2^17 gives 0.
// PowerUnsigned saturates at 2^32.
TEST(ValueHelpers, PowersGoThroughDoubleAndKeepLowBits) {
  EXPECT_EQ(PowerInt(2, 10), 1024);
  EXPECT_EQ(PowerInt(-3, 3), -27);
  EXPECT_EQ(PowerInt(2, -1), 0);
  EXPECT_EQ(PowerInt(2, 40), INT_MAX);
  EXPECT_EQ(PowerInt(0, -1), INT_MAX);  // infinity
  EXPECT_EQ(PowerByte(3, 5), 243);
  EXPECT_EQ(PowerByte(2, 9), 0);
  EXPECT_EQ(PowerWord(2, 17), 0);
  EXPECT_EQ(PowerWord(3, 10), 59049);
  EXPECT_EQ(PowerUnsigned(2, 31), 0x80000000u);
  EXPECT_EQ(PowerUnsigned(2, 32), 0xFFFFFFFFu);
  EXPECT_EQ(PowerInt64(10, 18), 1000000000000000000LL);
}

// Each comparison returns 1 or 0, and NaN compares equal to nothing, not even itself.
TEST(ValueHelpers, Comparisons) {
  EXPECT_EQ(LessInt(-1, 0), 1);
  EXPECT_EQ(LessUnsigned(0xFFFFFFFFu, 0u), 0);
  EXPECT_EQ(GreaterEqualFloat(1.0f, 1.0f), 1);
  EXPECT_EQ(EqualFloat(kNaN, kNaN), 0);
  EXPECT_EQ(NotEqualDouble(0.1, 0.1), 0);
  EXPECT_EQ(LessEqualInt64(INT64_MIN, INT64_MAX), 1);

  // Null strings follow the table. Null against null is equal and every ordering is 1. Null
  // against "" is equal with no ordering. "x" against null gives 0 for every ordering.
  struct Case {
    const char* a;
    const char* b;
    int eq, ne, lt, gt, le, ge;
  } cases[] = {
      {"a", "b", 0, 1, 1, 0, 1, 0},
      {"b", "a", 0, 1, 0, 1, 0, 1},
      {"ab", "ab", 1, 0, 0, 0, 1, 1},
      {"\xFF", "a", 0, 1, 0, 1, 0, 1},  // bytes compare unsigned
      {nullptr, nullptr, 1, 0, 1, 1, 1, 1},
      {nullptr, "", 1, 0, 0, 0, 0, 0},
      {"x", nullptr, 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null"));
    EXPECT_EQ(EqualString(c.a, c.b), c.eq);
    EXPECT_EQ(NotEqualString(c.a, c.b), c.ne);
    EXPECT_EQ(LessString(c.a, c.b), c.lt);
    EXPECT_EQ(GreaterString(c.a, c.b), c.gt);
    EXPECT_EQ(LessEqualString(c.a, c.b), c.le);
    EXPECT_EQ(GreaterEqualString(c.a, c.b), c.ge);
  }
}

// Reusing the old result as an input works because it is freed only afterwards. Copying null gives
// null, while joining two nulls gives "". The last result is released with std::free.
TEST(ValueHelpers, StringResultsFreeTheOldOneAfterUsingIt) {
  char* s = CopyString(nullptr, "ab");
  s = ConcatString(s, s, "cd");  // the old result is also an input
  EXPECT_STREQ(s, "abcd");
  s = ConcatString(s, nullptr, s);
  EXPECT_STREQ(s, "abcd");
  s = CopyString(s, s);
  EXPECT_STREQ(s, "abcd");
  s = CopyString(s, nullptr);
  EXPECT_EQ(s, nullptr);
  s = ConcatString(s, nullptr, nullptr);
  EXPECT_STREQ(s, "");
  std::free(s);
}

}  // namespace
}  // namespace vexlor
