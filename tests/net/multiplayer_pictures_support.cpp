/*
 * Hashes the pixels an image or bitmap hands out when asked with flag 1, then asks again with flag
 * 0 to release them, so processes can compare pictures by one number.
 */
#include "tests/net/multiplayer_pictures.h"

#include "gfx2d/bitmap_module.h"
#include "image/image_module.h"

namespace vexlor::testing {

namespace {

std::uint64_t hashPixels(int w, int h, int d, const std::uint8_t* data, std::size_t size) {
  const int header[3] = {w, h, d};
  // The data hash is seeded with the hash of width, height and depth, so the same bytes as 16x8
  // and as 8x16 hash apart.
  return fnv1a(data, size, fnv1a(header, sizeof header));
}

}  // namespace

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t seed) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t h = seed;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::uint64_t imagePixelHash(int image) {
  std::uint32_t size = 0;
  int w = 0, h = 0, d = 0;
  const std::uint8_t* data = image::imageToPixelBlock(image, 1, &size, &w, &h, &d);
  const std::uint64_t result = data && size > 1 ? hashPixels(w, h, d, data, size) : 0;
  image::imageToPixelBlock(image, 0, &size, &w, &h, &d);
  return result;
}

std::uint64_t bitmapPixelHash(int bitmap) {
  int w = 0, h = 0, d = 0;
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  if (!GetBitmapData(bitmap, 1, w, h, d, data, size)) return 0;
  const std::uint64_t result = hashPixels(w, h, d, data, size);
  GetBitmapData(bitmap, 0, w, h, d, data, size);
  return result;
}

}  // namespace vexlor::testing
