// Pixel formats: sizes, conversion of one pixel to and from 0xAARRGGBB, and block
// decoding of the compressed texture formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

// Bits per pixel the way the engine counts them (0 for formats it has no depth for).
int formatBits(Format format);

// Storage size: bytes per pixel for plain formats; 0 for block-compressed formats.
int bytesPerPixel(Format format);
bool isCompressed(Format format);
int compressedBlockBytes(Format format);  // 8 for DXT1, 16 for DXT2-5, 0 otherwise
bool isDepthFormat(Format format);
int stencilBits(Format format);
bool hasAlpha(Format format);

// Formats the rasterizer can render into and that textures may use.
bool isRenderTargetFormat(Format format);
bool isTextureFormat(Format format);
bool isDisplayFormat(Format format);

// Bytes of one row of pixels (or one row of blocks) and the number of rows stored.
std::size_t rowBytes(Format format, std::uint32_t width);
std::uint32_t storedRows(Format format, std::uint32_t height);

// One pixel of a plain colour format to and from 0xAARRGGBB. Formats without alpha read
// alpha 255; narrower channels are widened by bit replication so 0 and full stay exact.
std::uint32_t readPixel(Format format, const std::uint8_t* p);
void writePixel(Format format, std::uint8_t* p, std::uint32_t argb);

// Decodes one 4 x 4 block to 16 ARGB pixels (row by row).
void decodeDxtBlock(Format format, const std::uint8_t* block, std::uint32_t out[16]);

// Decodes a whole level (any texture format) into 0xAARRGGBB pixels, `width` per row.
void decodeToArgb(Format format, const std::uint8_t* src, std::size_t srcPitch,
                  std::uint32_t width, std::uint32_t height, std::uint32_t* dst);

// Exact 8-bit product: round(a * b / 255) for a, b in 0..255, so 255 and 0 pass through.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace vexlor::platform::gpu
