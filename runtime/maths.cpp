// Maths commands in degrees. Each is computed in double precision and rounded to
// single precision where noted, so results match bit for bit across builds.
#include <cmath>
#include <cstdint>
#include <limits>

#include "vexlor/maths.h"

namespace vexlor {

namespace {

// The single-precision values of the conversion factors, widened: programs were tuned
// against these exact roundings.
constexpr double kDegToRad = 0.01745329238474369;
constexpr double kRadToDeg = 57.2957763671875;

float rounded(double v) { return static_cast<float>(v); }

// Inverse functions give radians, rounded to single precision before the conversion.
float toDegrees(double radians) { return rounded(static_cast<double>(rounded(radians)) * kRadToDeg); }

// Truncation toward zero with a defined answer outside the range (and for NaN): the
// most negative value, as the processor's own conversion gives.
std::int32_t truncateToInt32(float a) {
  if (!(a >= -2147483648.0f && a < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(a);
}

float radiansAsFloat(float degrees) { return rounded(degrees * kDegToRad); }

}  // namespace

float Sin(float a) { return rounded(std::sin(a * kDegToRad)); }
float Cos(float a) { return rounded(std::cos(a * kDegToRad)); }
float Tan(float a) { return rounded(std::tan(a * kDegToRad)); }
float SinH(float a) { return rounded(std::sinh(a * kDegToRad)); }
float CosH(float a) { return rounded(std::cosh(a * kDegToRad)); }
float TanH(float a) { return rounded(std::tanh(a * kDegToRad)); }

float ACos(float x) { return toDegrees(std::acos(static_cast<double>(x))); }
float ASin(float x) { return toDegrees(std::asin(static_cast<double>(x))); }
float ATan(float x) { return toDegrees(std::atan(static_cast<double>(x))); }
float ATan2(float y, float x) {
  return toDegrees(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Sqrt(float x) { return rounded(std::sqrt(static_cast<double>(x))); }
float Exp(float x) { return rounded(std::exp(static_cast<double>(x))); }
float Abs(float x) { return std::fabs(x); }
float Ceil(float x) { return rounded(std::ceil(static_cast<double>(x))); }
float Floor(float x) { return rounded(std::floor(static_cast<double>(x))); }

std::int64_t ToInteger(float x) {
  if (!(x >= -9223372036854775808.0f && x < 9223372036854775808.0f))
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

float WrapAngle(float a) {
  // Remove whole turns first so the loop below needs at most one step for any angle
  // that fits an int; the difference is exact in double and rounded once.
  const std::int32_t n = truncateToInt32(a);
  const std::int64_t wholeTurns = static_cast<std::int64_t>(n) - n % 360;
  float v = rounded(static_cast<double>(a) - static_cast<double>(wholeTurns));
  for (int i = 0; i < 10000; ++i) {
    if (v < 0) v += 360.0f;
    if (v >= 360.0f) v -= 360.0f;
    if (v >= 0 && v < 360.0f) return v;
  }
  // Not-a-number, infinities and angles beyond the int range never settle.
  return 0;
}

float EaseValue(float target, float current, float speed) {
  const double s = speed >= 1 ? speed : 1;
  const double difference = rounded(static_cast<double>(target) - current);
  return rounded(current + difference / s);
}

float EaseAngle(float target, float current, float speed) {
  const float s = speed >= 1 ? speed : 1;
  const float t = WrapAngle(target);
  const float u = WrapAngle(current);
  float d = t - u;
  // Turn the shorter way round.
  if (d < -180) d = (t + 360) - u;
  if (d > 180) d = t - (u + 360);
  return WrapAngle(u + d / s);
}

float StepX(float x, float angle, float distance) {
  return rounded(x + std::sin(static_cast<double>(radiansAsFloat(angle))) * distance);
}

float StepY(float y, float angle, float distance) {
  return rounded(y - std::sin(static_cast<double>(radiansAsFloat(angle))) * distance);
}

float StepZ(float z, float angle, float distance) {
  return rounded(z + std::cos(static_cast<double>(radiansAsFloat(angle))) * distance);
}

}  // namespace vexlor
