// Operators and conversions for compiled programs' value types. Every conversion that
// plain C++ leaves undefined (out-of-range or NaN floating values going to integers,
// signed overflow, division by zero) has a defined result here.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/core_data.h"
#include "vexlor/arrays.h"

namespace vexlor {

namespace {

// Truncation toward zero, saturating at the target's limits; NaN gives 0.
template <typename T>
T truncateSaturating(double v) {
  // This is tested first because every comparison with NaN is false, so NaN would otherwise reach
  // the cast below, whose result C++ leaves undefined.
  if (std::isnan(v)) return 0;
  constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
  // -min is 2^(bits-1), exact in double, unlike the maximum itself.
  constexpr double kHigh = -kLow;
  // For int, kLow is -2147483648.0 and kHigh is 2147483648.0: 3e9 gives INT_MAX, 2147483647.9
  // truncates to 2147483647, and -1e10 gives INT_MIN.
  if (v <= kLow) return std::numeric_limits<T>::min();
  if (v >= kHigh) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

int toInt(double v) { return truncateSaturating<int>(v); }
std::int64_t toInt64(double v) { return truncateSaturating<std::int64_t>(v); }

// 2^32 and above saturate; below zero the low 32 bits of the 64-bit truncation remain.
unsigned toUnsigned(double v) {
  if (std::isnan(v)) return 0;
  // Below 2^32 the value goes through the int64 truncation, so -1.5 becomes -1 and then
  // 0xFFFFFFFF, and 4294967295.9 becomes 4294967295.
  if (v >= 4294967296.0) return 0xFFFFFFFFu;
  return static_cast<unsigned>(static_cast<std::uint64_t>(toInt64(v)));
}

float toFloat(double v) {
  if (std::isnan(v)) return static_cast<float>(v);
  // Doubles above float's largest finite value become infinity of the same sign, rather than an
  // undefined conversion; NaN passes through as NaN.
  if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Target conversions from each source kind.
template <typename To>
To fromInteger(std::int64_t v) {
  return static_cast<To>(v);  // modular for integer targets, rounding for floating ones
}

template <typename To>
To fromFloating(double v) {
  if constexpr (std::is_same_v<To, float>) {
    return toFloat(v);
  } else if constexpr (std::is_same_v<To, double>) {
    return v;
  } else if constexpr (std::is_same_v<To, int>) {
    return toInt(v);
  } else if constexpr (std::is_same_v<To, unsigned>) {
    return toUnsigned(v);
  } else if constexpr (std::is_same_v<To, std::int64_t>) {
    return toInt64(v);
  } else {
    // Any other target keeps the low bits of the int64 truncation: for a byte, 300.7 becomes 300
    // and then 44.
    return static_cast<To>(static_cast<std::uint64_t>(toInt64(v)));  // low bits
  }
}

// Unsigned 64-bit sources would not fit int64_t's range, but no source type is wider
// than 32 bits unsigned, so int64_t carries every integer value exactly.
template <typename To, typename From>
To convert(From v) {
  // Floating sources, with float widened to double, take the saturating path; integer sources take
  // the modular one.
  if constexpr (std::is_floating_point_v<From>)
    return fromFloating<To>(static_cast<double>(v));
  else
    return fromInteger<To>(static_cast<std::int64_t>(v));
}

int orderedStrings(const char* a, const char* b, bool (*test)(int)) {
  // Two nulls count as in order whatever the test, so LessString(null, null) gives 1, while one
  // null alone gives 0; EqualString instead treats null as an empty string.
  if (!a || !b) return (!a && !b) ? 1 : 0;
  return test(std::strcmp(a, b)) ? 1 : 0;
}

const char* orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

// Each comparison yields 1 or 0; for Float and Double, a NaN operand makes every one of them 0
// except NotEqual, which gives 1.
#define VEXLOR_DEFINE_COMPARISONS(Name, T)                                      \
  int Equal##Name(T a, T b) { return a == b ? 1 : 0; }                          \
  int NotEqual##Name(T a, T b) { return a != b ? 1 : 0; }                       \
  int Less##Name(T a, T b) { return a < b ? 1 : 0; }                            \
  int Greater##Name(T a, T b) { return a > b ? 1 : 0; }                         \
  int LessEqual##Name(T a, T b) { return a <= b ? 1 : 0; }                      \
  int GreaterEqual##Name(T a, T b) { return a >= b ? 1 : 0; }
VEXLOR_DEFINE_COMPARISONS(Int, int)
VEXLOR_DEFINE_COMPARISONS(Unsigned, unsigned)
VEXLOR_DEFINE_COMPARISONS(Float, float)
VEXLOR_DEFINE_COMPARISONS(Double, double)
VEXLOR_DEFINE_COMPARISONS(Int64, std::int64_t)
#undef VEXLOR_DEFINE_COMPARISONS

int EqualString(const char* a, const char* b) {
  return std::strcmp(orEmpty(a), orEmpty(b)) == 0 ? 1 : 0;
}
int NotEqualString(const char* a, const char* b) { return 1 - EqualString(a, b); }
int LessString(const char* a, const char* b) {
  return orderedStrings(a, b, [](int c) { return c < 0; });
}
int GreaterString(const char* a, const char* b) {
  return orderedStrings(a, b, [](int c) { return c > 0; });
}
int LessEqualString(const char* a, const char* b) {
  return orderedStrings(a, b, [](int c) { return c <= 0; });
}
int GreaterEqualString(const char* a, const char* b) {
  return orderedStrings(a, b, [](int c) { return c >= 0; });
}

// Computed in double and saturated by toInt: PowerInt(2, 31) gives INT_MAX, and a negative
// exponent, as in PowerInt(2, -1), truncates 0.5 to 0.
int PowerInt(int a, int b) { return toInt(std::pow(double(a), double(b))); }
std::uint8_t PowerByte(std::uint8_t a, std::uint8_t b) {
  // The result is saturated to int and then cut to its low 8 bits, so 16 ^ 2 = 256 gives 0.
  return static_cast<std::uint8_t>(toInt(std::pow(double(a), double(b))));
}
std::uint16_t PowerWord(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(toInt(std::pow(double(a), double(b))));
}
unsigned PowerUnsigned(unsigned a, unsigned b) { return toUnsigned(std::pow(double(a), double(b))); }
std::int64_t PowerInt64(std::int64_t a, std::int64_t b) {
  return toInt64(std::pow(double(a), double(b)));
}

float MultiplyFloat(float a, float b) { return a * b; }
// A zero divisor gives 0, including 0 / 0, instead of infinity or NaN.
float DivideFloat(float a, float b) { return b == 0.0f ? 0.0f : a / b; }
float AddFloat(float a, float b) { return a + b; }
float SubtractFloat(float a, float b) { return a - b; }
// Follows the same zero-divisor rule as DivideFloat; otherwise fmod keeps the sign of a, so -7 mod
// 3 gives -1.
float ModFloat(float a, float b) { return b == 0.0f ? 0.0f : std::fmod(a, b); }

double MultiplyDouble(double a, double b) { return a * b; }
double AddDouble(double a, double b) { return a + b; }
double SubtractDouble(double a, double b) { return a - b; }
double PowerDouble(double a, double b) { return std::pow(a, b); }

std::int64_t AddInt64(std::int64_t a, std::int64_t b) {
  // Adding as unsigned wraps instead of overflowing: INT64_MAX + 1 gives INT64_MIN.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t SubtractInt64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t MultiplyInt64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
std::int64_t DivideInt64(std::int64_t a, std::int64_t b) {
  // A zero divisor gives 0.
  if (b == 0) return 0;
  if (b == -1) return SubtractInt64(0, a);  // the minimum divided by -1 wraps to itself
  return a / b;
}

char* ConcatString(char* oldString, const char* a, const char* b) {
  const std::size_t la = std::strlen(orEmpty(a));
  const std::size_t lb = std::strlen(orEmpty(b));
  char* result = nullptr;
  // Sized for both texts plus one byte; a and b are read in full before the old result is freed.
  AllocString(&result, static_cast<unsigned>(la + lb + 1));
  if (result) {
    std::memcpy(result, orEmpty(a), la);
    std::memcpy(result + la, orEmpty(b), lb);
  } else {
    RaiseRuntimeError(101);
  }
  // Freed last: the old result may be one of the texts (a = a + b).
  if (oldString) AllocString(&oldString, 0);
  return result;
}

char* CopyString(char* oldString, const char* text) {
  char* result = nullptr;
  // A null text returns null and still frees the old string.
  if (text) {
    const std::size_t length = std::strlen(text);
    AllocString(&result, static_cast<unsigned>(length + 1));
    if (result)
      std::memcpy(result, text, length);
    else
      RaiseRuntimeError(101);
  }
  // The old string is freed only after the copy, so text may be the old string itself.
  if (oldString && oldString != result) AllocString(&oldString, 0);
  return result;
}

#define VEXLOR_DEFINE_FROM(Src, ST, Dst, DT) \
  DT Src##To##Dst(ST v) { return convert<DT>(v); }
#define VEXLOR_DEFINE_TO(Dst, DT)                       \
  VEXLOR_DEFINE_FROM(Byte, std::uint8_t, Dst, DT)       \
  VEXLOR_DEFINE_FROM(Word, std::uint16_t, Dst, DT)      \
  VEXLOR_DEFINE_FROM(Int, int, Dst, DT)                 \
  VEXLOR_DEFINE_FROM(Unsigned, unsigned, Dst, DT)       \
  VEXLOR_DEFINE_FROM(Float, float, Dst, DT)             \
  VEXLOR_DEFINE_FROM(Double, double, Dst, DT)           \
  VEXLOR_DEFINE_FROM(Int64, std::int64_t, Dst, DT)
// VEXLOR_VALUE_TYPES applies VEXLOR_DEFINE_TO to each destination name and type, which defines a
// <Source>To<Destination> function for each of the seven source types, all routed through convert.
VEXLOR_VALUE_TYPES(VEXLOR_DEFINE_TO)
#undef VEXLOR_DEFINE_TO
#undef VEXLOR_DEFINE_FROM

}  // namespace vexlor
