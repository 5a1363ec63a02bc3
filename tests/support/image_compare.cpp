/*
 * Works out whether two 0xAARRGGBB pictures agree and reports failures with files. compare()
 * checks the sizes, then walks every pixel the mask keeps. For each pixel it takes the absolute
 * difference of every channel and tracks the worst difference over red, green and blue, plus alpha
 * when the tolerance asks for it. It counts the pixels within tolerance and records where the
 * largest difference first occurs. picturesAgree() turns that result into a gtest assertion, and
 * when the sizes match and the pictures disagree it writes them and their difference() as PNG
 * files through writePng().
 */
#include "support/image_compare.h"

#include <algorithm>
#include <cstdlib>

// The PNG writer is compiled privately into this file; the engine's own copy stays the
// engine's.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vexlor::reference {

namespace {
int channel(std::uint32_t pixel, int c) {
  // c: 0 red, 1 green, 2 blue, 3 alpha
  static constexpr int kShift[4] = {16, 8, 0, 24};
  // The shift is applied before the mask, so for 0x80FF4020 channel 0 gives 0xFF and channel 3
  // gives 0x80.
  return int(pixel >> kShift[c] & 0xFF);
}
}  // namespace

std::string Comparison::describe() const {
  if (!sizesMatch) return "the pictures differ in size";
  std::string s = std::to_string(close) + " of " + std::to_string(compared) + " pixels (" +
                  std::to_string(share() * 100.0) + " %) within tolerance; largest difference " +
                  std::to_string(largest);
  if (largest > 0) s += " at (" + std::to_string(largestX) + ", " + std::to_string(largestY) + ")";
  s += "; per channel r " + std::to_string(channelLargest[0]) + ", g " + std::to_string(channelLargest[1]) + ", b " +
       std::to_string(channelLargest[2]) + ", a " + std::to_string(channelLargest[3]);
  return s;
}

Comparison compare(const Picture& ours, const Picture& reference, const Tolerance& tolerance,
                   const std::vector<std::uint8_t>* mask) {
  Comparison r;
  r.width = reference.width;
  r.height = reference.height;
  const std::size_t n = std::size_t(reference.width) * std::size_t(reference.height);
  // A mask of the wrong length also counts as a size mismatch; the result then has compared 0 and
  // agrees false.
  if (ours.width != reference.width || ours.height != reference.height || ours.pixels.size() != n ||
      reference.pixels.size() != n || (mask && mask->size() != n)) {
    r.sizesMatch = false;
    return r;
  }
  const int channels = tolerance.alpha ? 4 : 3;
  for (std::size_t i = 0; i < n; ++i) {
    if (mask && !(*mask)[i]) continue;
    ++r.compared;
    int worst = 0;
    // All four channels feed channelLargest for the report, but only the first `channels` decide
    // the pixel. With alpha left out, an alpha off by 50 shows as a 50 yet leaves the pixel close.
    for (int c = 0; c < 4; ++c) {
      const int d = std::abs(channel(ours.pixels[i], c) - channel(reference.pixels[i], c));
      r.channelLargest[std::size_t(c)] = std::max(r.channelLargest[std::size_t(c)], d);
      if (c < channels) worst = std::max(worst, d);
    }
    if (worst <= tolerance.within) ++r.close;
    // The strict comparison keeps the first pixel in row order at the largest value; if every
    // pixel matches, largestX and largestY stay -1.
    if (worst > r.largest) {
      r.largest = worst;
      r.largestX = int(i % std::size_t(reference.width));
      r.largestY = int(i / std::size_t(reference.width));
    }
  }
  // When the mask keeps no pixel, share() is 1.0, so the pictures agree.
  r.agrees = r.largest <= tolerance.largest && r.share() >= tolerance.share;
  return r;
}

Picture difference(const Picture& a, const Picture& b) {
  Picture d;
  // Only the overlap of the two sizes is drawn.
  d.width = std::min(a.width, b.width);
  d.height = std::min(a.height, b.height);
  d.pixels.assign(std::size_t(d.width) * std::size_t(d.height), 0xFF000000);
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      std::uint32_t out = 0xFF000000;
      for (int c = 0, shift = 16; c < 3; ++c, shift -= 8) {
        // A difference of 3 shows as 48; any difference of 16 or more saturates to 255.
        const int v = std::min(255, 16 * std::abs(channel(a.at(x, y), c) - channel(b.at(x, y), c)));
        out |= std::uint32_t(v) << shift;
      }
      d.pixels[std::size_t(y) * std::size_t(d.width) + std::size_t(x)] = out;
    }
  return d;
}

bool writePng(const std::string& path, const Picture& picture, std::string& error, bool keepAlpha) {
  // Unpacks each word into the R, G, B, A byte order the PNG writer expects, with rows of width *
  // 4 bytes.
  std::vector<std::uint8_t> rgba(picture.pixels.size() * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint32_t p = picture.pixels[i];
    rgba[4 * i + 0] = std::uint8_t(p >> 16);
    rgba[4 * i + 1] = std::uint8_t(p >> 8);
    rgba[4 * i + 2] = std::uint8_t(p);
    rgba[4 * i + 3] = keepAlpha ? std::uint8_t(p >> 24) : 0xFF;
  }
  if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, rgba.data(), picture.width * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

::testing::AssertionResult picturesAgree(const Picture& ours, const Picture& reference, const Tolerance& tolerance,
                                         const std::vector<std::uint8_t>* mask) {
  const Comparison c = compare(ours, reference, tolerance, mask);
  if (c.agrees) return ::testing::AssertionSuccess() << c.describe();
  auto failure = ::testing::AssertionFailure() << c.describe();
  // Pictures of different sizes get no files.
  if (!c.sizesMatch) return failure;
  // One set of files per failing comparison of the test.
  static int counter = 0;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "picture";
  // Keeps a '/' in the name from being read as a folder in the file path.
  std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
  const std::string base = ::testing::TempDir() + name + "." + std::to_string(++counter);
  std::string error;
  // The && chain stops at the first file that cannot be written, so `error` names that file.
  const bool written = writePng(base + ".ours.png", ours, error, tolerance.alpha) &&
                       writePng(base + ".reference.png", reference, error, tolerance.alpha) &&
                       writePng(base + ".difference.png", difference(ours, reference), error);
  if (written)
    failure << "\n  pictures: " << base << ".{ours,reference,difference}.png";
  else
    failure << "\n  " << error;
  return failure;
}

}  // namespace vexlor::reference
