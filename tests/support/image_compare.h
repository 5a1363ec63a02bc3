// Comparing our device's picture with the reference renderer's: per-channel differences,
// the share of pixels whose every channel is within a tolerance, and the largest
// difference. On failure the two pictures and their difference are written as PNG files
// to the test's temporary folder, named in the failure message.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/scene3d_reference.h"

namespace vexlor::reference {

// What "agree" means: at least `share` of the compared pixels have every channel within
// `within` of the reference, and no channel anywhere is off by more than `largest`.
// Alpha is left out unless asked for (an X8R8G8B8 back buffer's alpha means nothing).
struct Tolerance {
  int within = 2;
  double share = 0.99;
  int largest = 8;
  bool alpha = false;
};

struct Comparison {
  int width = 0, height = 0;
  std::size_t compared = 0;  // pixels compared (all, or those the mask keeps)
  std::size_t close = 0;     // of those, pixels with every channel within the tolerance
  int largest = 0;           // the largest channel difference
  int largestX = -1, largestY = -1;  // the first pixel where it occurs
  std::array<int, 4> channelLargest{};  // per channel: red, green, blue, alpha
  bool sizesMatch = true;
  bool agrees = false;  // against the tolerance it was made with

  double share() const { return compared ? double(close) / double(compared) : 1.0; }
  std::string describe() const;
};

// Compares two pictures of the same size. `mask`, when given, has one byte per pixel
// (top row first); pixels whose byte is 0 are left out (cases known to differ).
Comparison compare(const Picture& ours, const Picture& reference, const Tolerance& tolerance = {},
                   const std::vector<std::uint8_t>* mask = nullptr);

// Per-channel absolute differences, multiplied by 16 (capped at 255) so that a difference
// of one shows, opaque.
Picture difference(const Picture& a, const Picture& b);

// Writes a picture as an 8-bit RGBA PNG; alpha is written opaque unless `keepAlpha`.
bool writePng(const std::string& path, const Picture& picture, std::string& error, bool keepAlpha = false);

// A gtest assertion: EXPECT_TRUE(picturesAgree(ours, gl)). On failure it writes
// <temp>/<suite>.<test>.<n>.{ours,reference,difference}.png and says where.
::testing::AssertionResult picturesAgree(const Picture& ours, const Picture& reference,
                                         const Tolerance& tolerance = {},
                                         const std::vector<std::uint8_t>* mask = nullptr);

}  // namespace vexlor::reference
