// Internal: conversion of whole levels through 32-bit ARGB (the pixels themselves go through
// the device's format table and codec), scaling, and DXT encoding.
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

// The table row of a format images can have: one with a channel layout or blocks. Null
// for the others.
const gpu::FormatInfo* imageFormat(PixelFormat format);
uint32_t readRaw(const uint8_t* p, uint32_t bytes);

uint32_t levelPitch(PixelFormat format, uint32_t width);
uint64_t levelSize(PixelFormat format, uint32_t width, uint32_t height);
uint32_t fullChainLength(uint32_t width, uint32_t height);

// The level's bytes must hold levelSize(format, ...) with the level's pitch (checked by the
// caller).
Argb decodeLevel(PixelFormat format, const Level& level);
Level encodeLevel(const Argb& image, PixelFormat format);

Argb scale(const Argb& src, uint32_t width, uint32_t height, Filter filter);

}  // namespace vexlor::platform::imagefile::detail
