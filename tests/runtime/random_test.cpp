// The seeded generator: fixed sequence, draws per range, and ranges.
#include <gtest/gtest.h>

#include <cstdint>

#include "vexlor/maths.h"

namespace vexlor {
namespace {

// An independent model of the generator, to count the draws Rnd takes.
struct Model {
  std::uint32_t state;
  int draw() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

TEST(Random, SeedOneGivesTheFixedSequence) {
  Randomize(1);
  EXPECT_EQ(Rnd(10), 8);  // 41 mod 11
  Randomize(1);
  EXPECT_EQ(Rnd(2), 2);  // 41 mod 3
  Randomize(1);
  Model m{1};
  EXPECT_EQ(m.draw(), 41);
  EXPECT_EQ(m.draw(), 18467);
  EXPECT_EQ(m.draw(), 6334);
  // Rnd(11) combines two draws: (41 * 10 + 18467) mod 12.
  EXPECT_EQ(Rnd(11), (41 * 10 + 18467) % 12);
}

TEST(Random, DrawsPerRange) {
  const struct {
    int n;
    int draws;
  } cases[] = {
      {1, 1}, {2, 1}, {10, 1}, {11, 2}, {100, 2}, {101, 3}, {1000, 3}, {1001, 4}, {32767, 4},
      {0x7FFFFFFF, 4}, {0, 0}, {-5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const std::uint32_t seed = 12345u + static_cast<std::uint32_t>(c.n);
    Randomize(seed);
    Model m{seed};
    // The value Rnd(n) gives, from the model's draws in order.
    std::int64_t acc = 0;
    if (c.n > 1000) acc = m.draw() * 1000;
    if (c.n > 100) acc += m.draw() * 100;
    if (c.n > 10) acc += m.draw() * 10;
    if (c.n > 0) acc += m.draw();
    const int expected = c.n > 0 ? static_cast<int>(acc % (static_cast<std::int64_t>(c.n) + 1)) : 0;
    EXPECT_EQ(Rnd(c.n), expected);
    // The next draw shows where the generator stands: exactly `draws` used.
    Model next{seed};
    for (int i = 0; i < c.draws; ++i) next.draw();
    EXPECT_EQ(Rnd(10), next.draw() % 11);
  }
}

TEST(Random, LargeRangesReachBeyondOneDraw) {
  Randomize(1);
  // 41 * 1000 + 18467 * 100 + 6334 * 10 + the fourth draw, before the modulo.
  Model m{1};
  for (int i = 0; i < 3; ++i) m.draw();
  const int fourth = m.draw();
  const int acc = 41 * 1000 + 18467 * 100 + 6334 * 10 + fourth;
  EXPECT_EQ(Rnd(100000000), acc);
  Randomize(7);
  for (int i = 0; i < 2000; ++i) {
    const int r = Rnd(5000);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 5000);
  }
}

}  // namespace
}  // namespace vexlor
