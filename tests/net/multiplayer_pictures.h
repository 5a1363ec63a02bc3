// Hashes of pictures, so that a test can compare an image or bitmap that crossed between
// processes with the one that was sent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexlor::testing {

// FNV-1a over the pixel block of an image or bitmap (with its width, height and depth),
// for comparing pictures between processes; 0 when there is none.
std::uint64_t imagePixelHash(int image);
std::uint64_t bitmapPixelHash(int bitmap);
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t seed = 1469598103934665603ull);

}  // namespace vexlor::testing
