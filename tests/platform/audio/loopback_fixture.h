// Tests that listen: the layer opened on OpenAL's loopback device, time moved only by
// rendering, so every sample heard is known.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio.h"

namespace vexlor::testing {

class LoopbackTest : public ::testing::Test {
 protected:
  static constexpr int kRate = 44100;

  void SetUp() override {
    ASSERT_EQ(platform::audio::acquireDevice(platform::audio::DeviceKind::Loopback, kRate),
              platform::audio::DeviceKind::Loopback);
  }
  void TearDown() override { platform::audio::releaseDevice(); }

  // The next `frames` frames of the mix: left, right, left, right, ...
  static std::vector<float> render(int frames) {
    std::vector<float> out(std::size_t(frames) * 2);
    EXPECT_TRUE(platform::audio::renderLoopback(out.data(), frames));
    return out;
  }

  // Root-mean-square level of one side (0 left, 1 right).
  static double level(const std::vector<float>& mix, int side) {
    double sum = 0;
    for (std::size_t i = std::size_t(side); i < mix.size(); i += 2) sum += double(mix[i]) * mix[i];
    return std::sqrt(sum / double(mix.size() / 2));
  }
};

}  // namespace vexlor::testing
