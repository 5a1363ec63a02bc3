// Internal: pixel layouts, conversion through 32-bit ARGB, scaling and DXT blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/imagefile/image_file.h"

namespace vexlor::platform::imagefile::detail {

// Pixels as 0xAARRGGBB words, rows packed.
struct Argb {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> px;
};

// An uncompressed layout by bit masks. For luminance layouts `r` holds the luminance mask.
// `x` marks unused bits, which are written as ones.
struct Layout {
  uint32_t bits = 0;
  uint32_t a = 0, r = 0, g = 0, b = 0;
  bool luminance = false;
  uint32_t x = 0;
};

const Layout* layoutOf(PixelFormat format);  // null for DXT and unknown formats
uint32_t unpackPixel(const Layout& layout, uint32_t raw);
uint32_t packPixel(const Layout& layout, uint32_t argb);
uint32_t readRaw(const uint8_t* p, uint32_t bytes);

uint32_t blockBytes(PixelFormat format);  // 0 unless DXT
uint32_t levelPitch(PixelFormat format, uint32_t width);
uint64_t levelSize(PixelFormat format, uint32_t width, uint32_t height);
uint32_t fullChainLength(uint32_t width, uint32_t height);

// The level's bytes must hold levelSize(format, ...) with the level's pitch (checked by the
// caller).
Argb decodeLevel(PixelFormat format, const Level& level);
Level encodeLevel(const Argb& image, PixelFormat format);

Argb scale(const Argb& src, uint32_t width, uint32_t height, Filter filter);

// One 4 x 4 block to 16 ARGB pixels (row-major).
void decodeBlock(PixelFormat format, const uint8_t* block, uint32_t out[16]);

}  // namespace vexlor::platform::imagefile::detail
