// Choosing a mip level by comparing the squared step against bands must read the very texel
// the logarithm of the step picks, at every step, including right at each switch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gpu/soft/texture_sampler.h"

namespace vexlor::platform::gpu::soft {
namespace {

TEST(TextureSampler, LevelFromBandsMatchesTheLogarithm) {
  // 64 x 64 with its chain; every level and texel differs, so a wrong level or filter shows.
  std::vector<std::vector<std::uint32_t>> texels;
  SamplerView s;
  s.bound = true;
  s.levels = 7;
  for (int l = 0, n = 64; l < s.levels; ++l, n /= 2) {
    texels.emplace_back(std::size_t(n * n));
    for (int i = 0; i < n * n; ++i)
      texels[std::size_t(l)][std::size_t(i)] = 0xFF000000U | std::uint32_t(l * 36) << 16 |
                                               std::uint32_t(i * 37 % 256) << 8 | std::uint32_t(i * 11 % 256);
    s.level[0][l] = {texels[std::size_t(l)].data(), n, n, n};
  }
  struct Case {
    TextureFilter mag, min, mip;
    float bias;
    int maxMip;
  };
  const TextureFilter P = TextureFilter::Point, L = TextureFilter::Linear, N = TextureFilter::None;
  const Case cases[] = {
      {L, L, P, 0.0f, 0}, {P, L, P, 0.0f, 0},   {L, P, P, -0.75f, 0}, {L, L, P, 1.3f, 2},
      {P, L, N, 0.0f, 0}, {L, P, N, 2.5f, 3},   {P, L, P, -15.9f, 0}, {L, P, P, 15.9f, 1},
      {P, L, P, 0.1f, 6}, {L, L, L, 0.0f, 0},   {P, L, P, 40.0f, 0},
  };
  int checked = 0, quick = 0;
  for (const Case& c : cases) {
    s.magFilter = c.mag;
    s.minFilter = c.min;
    s.mipFilter = c.mip;
    s.lodBias = c.bias;
    s.maxMipLevel = c.maxMip;
    prepareLevelBands(s);
    quick += s.quickLevels;
    // Steps around every switch (ulp by ulp at the switch itself), and a sweep over the
    // whole range of steps, some of them no positive number.
    std::vector<float> steps = {0.0f, -1.0f, NAN, INFINITY, 1e-30f, 1e30f};
    for (int e = -64; e <= 64; ++e) {
      const float t = std::ldexp(1.0f, e) * 1.0001f;
      steps.push_back(t);
      float up = std::ldexp(1.0f, e), down = up;
      for (int i = 0; i < 300; ++i) {
        steps.push_back(up = std::nextafter(up, INFINITY));
        steps.push_back(down = std::nextafter(down, 0.0f));
      }
    }
    for (double x = -60.0; x <= 60.0; x += 0.0137) steps.push_back(float(std::exp2(x)));
    std::vector<float> edges = {s.magBelow, s.magAbove};
    for (int k = 0; k < s.levelSteps; ++k) edges.insert(edges.end(), {s.levelBelow[k], s.levelAbove[k]});
    for (float edge : edges) {
      float up = edge, down = edge;
      steps.push_back(edge);
      for (int i = 0; i < 50; ++i) {
        steps.push_back(up = std::nextafter(up, INFINITY));
        steps.push_back(down = std::nextafter(down, 0.0f));
      }
    }
    for (float rho2 : steps) {
      // A derivative in u alone gives rho2 = (du * 64)^2.
      const float du = std::sqrt(rho2) / 64.0f;
      const float step = squaredStep(s, du, 0, 0, 0);
      for (float u : {0.3137f, 0.71f}) {
        const std::uint32_t want = sample2d(s, u, 0.4421f, computeLod(s, du, 0, 0, 0));
        ASSERT_EQ(sample2dAtStep(s, u, 0.4421f, step), want)
            << "step " << step << " bias " << c.bias << " mag " << int(c.mag) << " min " << int(c.min);
        ++checked;
      }
    }
  }
  EXPECT_EQ(quick, 9);  // linear mips and a bias beyond 16 take the logarithm each time
  EXPECT_GT(checked, 100000);
}

// Every channel of a bilinear texel is the weighted sum of its four texels, rounded: held to
// the plain formula at the extreme weights and texels and at random ones.
TEST(TextureSampler, BilinearRoundsEachChannelAlone) {
  auto plain = [](const std::uint32_t c[4], std::uint32_t fx, std::uint32_t fy) {
    const std::uint32_t w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy};
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
      std::uint32_t sum = 32768;
      for (int i = 0; i < 4; ++i) sum += (c[i] >> sh & 255) * w[i];
      out |= (sum >> 16) << sh;
    }
    return out;
  };
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const std::uint32_t extremes[] = {0x00000000, 0xFFFFFFFF, 0xFF00FF00, 0x00FF00FF, 0x80808080, 0x7F7F7F7F};
  for (int n = 0; n < 200000; ++n) {
    std::uint32_t c[4];
    for (std::uint32_t& t : c) t = n < 1000 ? extremes[next() >> 16 & 3 ? next() % 6 : 0] : next();
    const std::uint32_t fx = n % 7 == 0 ? 0 : n % 7 == 1 ? 255 : next() >> 24;
    const std::uint32_t fy = n % 5 == 0 ? 0 : n % 5 == 1 ? 255 : next() >> 24;
    ASSERT_EQ(sampling::bilinear(c[0], c[1], c[2], c[3], fx, fy), plain(c, fx, fy)) << n;
  }
}

}  // namespace
}  // namespace vexlor::platform::gpu::soft
