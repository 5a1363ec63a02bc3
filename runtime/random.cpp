// The engine's own random generator. It is a fixed linear congruential generator, not
// the C library's, so a seed gives the same numbers on every platform.
#include <cstdint>

#include "vexlor/maths.h"

namespace vexlor {

namespace {

struct RandomState {
  std::uint32_t seed = 1;
};

RandomState& randomState() {
  static RandomState s;
  return s;
}

// One draw: 0 to 32767.
int draw() {
  std::uint32_t& seed = randomState().seed;
  seed = seed * 214013u + 2531011u;
  return static_cast<int>((seed >> 16) & 0x7FFF);
}

}  // namespace

void Randomize(std::uint32_t seed) { randomState().seed = seed; }

int Rnd(int n) {
  if (n <= 0) return 0;
  // One draw spans only 0..32767, so larger ranges add draws weighted by 1000, 100 and
  // 10. The order of the draws is part of what a seed reproduces.
  int acc = 0;
  if (n > 1000) acc = draw() * 1000;
  if (n > 100) acc += draw() * 100;
  if (n > 10) acc += draw() * 10;
  acc += draw();
  // acc is at most 32767 * 1111 < 2^31. n + 1 in 64 bits so n = INT_MAX cannot overflow.
  return static_cast<int>(acc % (static_cast<std::int64_t>(n) + 1));
}

}  // namespace vexlor
