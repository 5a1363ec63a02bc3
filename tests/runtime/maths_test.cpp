// Maths in degrees: exact single-precision results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "vexlor/maths.h"

namespace vexlor {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Unary {
  const char* name;
  float (*f)(float);
  float in, out;
};

// Expected values were worked out in double precision with the engine's own
// conversion factors (0.01745329238474369 and 57.2957763671875) and one rounding to
// single precision, with the inverse functions rounded once more before the factor.
TEST(Maths, TrigonometryRoundsLikeTheEngine) {
  const Unary cases[] = {
      {"Sin 30", Sin, 30, 0.5f},
      {"Sin 90", Sin, 90, 1.0f},
      // The degree factor is a little short of pi / 180, so half a turn misses 0.
      {"Sin 180", Sin, 180, 2.4335928827667885e-08f},
      {"Cos 90", Cos, 90, 1.2167964413833943e-08f},
      {"Cos 180", Cos, 180, -1.0f},
      {"Tan 45", Tan, 45, 1.0f},
      {"SinH 90", SinH, 90, 2.3012988567352295f},
      {"CosH 0", CosH, 0, 1.0f},
      {"TanH 0", TanH, 0, 0.0f},
      // Rounding the radians first matters: unrounded gives 59.999996.
      {"ACos 0.5", ACos, 0.5f, 60.0f},
      {"ACos 0", ACos, 0, 90.0f},
      {"ACos -1", ACos, -1, 180.0f},
      {"ASin 1", ASin, 1, 90.0f},
      {"ATan 1", ATan, 1, 45.0f},
      {"Sqrt 2", Sqrt, 2, 1.41421353816986083984375f},
      {"Exp 1", Exp, 1, 2.71828174591064453125f},
      {"Abs -3.5", Abs, -3.5f, 3.5f},
      {"Ceil -1.5", Ceil, -1.5f, -1.0f},
      {"Floor -1.5", Floor, -1.5f, -2.0f},
  };
  for (const Unary& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.name;
  EXPECT_TRUE(std::isnan(Sqrt(-1)));
  EXPECT_TRUE(std::isnan(ACos(2)));
}

TEST(Maths, ATan2TakesYThenX) {
  const struct {
    float y, x, degrees;
  } cases[] = {
      {1, 0, 90}, {0, -1, 180}, {0, 1, 0}, {-1, 0, -90}, {1, 1, 45}, {1, -1, 135}, {-0.0f, -1, -180},
  };
  for (const auto& c : cases) EXPECT_EQ(ATan2(c.y, c.x), c.degrees) << c.y << ", " << c.x;
}

TEST(Maths, ToIntegerTruncatesWithADefinedResultOutOfRange) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    float in;
    std::int64_t out;
  } cases[] = {
      {2.9f, 2}, {-2.9f, -2}, {-0.5f, 0}, {1e18f, 999999984306749440LL},
      {kNaN, kMin}, {kInf, kMin}, {-kInf, kMin}, {1e19f, kMin}, {-1e19f, kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(ToInteger(c.in), c.out) << c.in;
}

TEST(Maths, WrapAngle) {
  const struct {
    float in, out;
  } cases[] = {
      {-30, 330},
      {720, 0},
      {359.9f, 359.9f},
      {360, 0},
      {-360, 0},
      {-0.5f, 359.5f},
      {0, 0},
      {1e9f, 280},
      {-1e9f, 80},
      // Whole turns are removed exactly even where a float cannot hold them.
      {2e9f, 200},
      // Beyond the int range, and for NaN and infinities, the angle cannot be wrapped.
      {3e9f, 0},
      {-3e9f, 0},
      {kNaN, 0},
      {kInf, 0},
      {-kInf, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapAngle(c.in), c.out) << c.in;
}

TEST(Maths, EaseValueAndEaseAngle) {
  const struct {
    float target, current, speed, value, angle;
  } cases[] = {
      // A speed below 1 jumps to the target.
      {10, 0, 0, 10, 10},
      {10, 0, -3, 10, 10},
      {10, 0, 4, 2.5f, 2.5f},
      {0, 10, 2, 5, 5},
      // Angles turn the shorter way, through 360 when that is shorter.
      {10, 350, 2, 180, 0},
      {350, 10, 2, 180, 0},
      {270, 0, 3, 90, 330},
      {-90, 0, 2, -45, 315},
      {720, 30, 1, 720, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EaseValue(c.target, c.current, c.speed), c.value)
        << c.target << " " << c.current << " " << c.speed;
    EXPECT_EQ(EaseAngle(c.target, c.current, c.speed), c.angle)
        << c.target << " " << c.current << " " << c.speed;
  }
}

TEST(Maths, StepAlongAHeading) {
  EXPECT_EQ(StepX(0, 90, 10), 10);
  EXPECT_EQ(StepY(0, 90, 10), -10);
  EXPECT_EQ(StepZ(0, 0, 10), 10);
  EXPECT_EQ(StepX(1, 30, 2), 2);
  // The radians are rounded to single precision before the cosine.
  EXPECT_EQ(StepZ(0, 90, 10), -4.37113897078234e-07f);
}

}  // namespace
}  // namespace vexlor
