// Builders shared by the image file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/imagefile/image_file.h"

namespace vexlor::platform::imagefile::test {

using Bytes = std::vector<uint8_t>;

// A one-level A8R8G8B8 image from a list of 0xAARRGGBB pixels, row by row.
inline Image argbImage(uint32_t width, uint32_t height, const std::vector<uint32_t>& px) {
  Image image;
  image.format = PixelFormat::A8R8G8B8;
  image.width = width;
  image.height = height;
  Level level{width, height, width * 4, Bytes(px.size() * 4)};
  std::memcpy(level.bytes.data(), px.data(), level.bytes.size());
  image.levels.push_back(std::move(level));
  return image;
}

inline Image argbImage(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  std::vector<uint32_t> px;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) px.push_back(f(x, y));
  return argbImage(width, height, px);
}

// The pixels of an A8R8G8B8 level.
inline std::vector<uint32_t> pixels(const Level& level) {
  std::vector<uint32_t> px(size_t(level.width) * level.height);
  for (uint32_t y = 0; y < level.height; ++y)
    std::memcpy(px.data() + size_t(y) * level.width, level.bytes.data() + size_t(y) * level.pitch, level.width * 4);
  return px;
}

// Raw little-endian pixel values of an uncompressed level of 1 to 4 bytes per pixel.
inline std::vector<uint32_t> rawValues(const Level& level, uint32_t bytesPerPixel) {
  std::vector<uint32_t> out;
  for (uint32_t y = 0; y < level.height; ++y)
    for (uint32_t x = 0; x < level.width; ++x) {
      uint32_t v = 0;
      for (uint32_t i = 0; i < bytesPerPixel; ++i)
        v |= uint32_t(level.bytes[size_t(y) * level.pitch + x * bytesPerPixel + i]) << (8 * i);
      out.push_back(v);
    }
  return out;
}

inline void put32(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A DDS header written by hand, as other tools write it. `fourcc` 0 means an uncompressed
// layout given by `bits` and the masks.
struct DdsHeader {
  uint32_t width = 4, height = 4, mipCount = 0, fourcc = 0, bits = 32;
  uint32_t pfFlags = 0x41;  // RGB with alpha
  uint32_t r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0xFF000000;
  uint32_t caps2 = 0;
};

inline Bytes ddsFile(const DdsHeader& h, const Bytes& data) {
  Bytes out(128 + data.size(), 0);
  std::memcpy(out.data(), "DDS ", 4);
  put32(out, 4, 124);
  put32(out, 8, 0x1007 | (h.mipCount ? 0x20000 : 0));
  put32(out, 12, h.height);
  put32(out, 16, h.width);
  put32(out, 28, h.mipCount);
  put32(out, 76, 32);
  put32(out, 80, h.fourcc ? 0x4 : h.pfFlags);
  put32(out, 84, h.fourcc);
  put32(out, 88, h.fourcc ? 0 : h.bits);
  put32(out, 92, h.r);
  put32(out, 96, h.g);
  put32(out, 100, h.b);
  put32(out, 104, h.a);
  put32(out, 108, 0x1000);
  put32(out, 112, h.caps2);
  if (!data.empty()) std::memcpy(out.data() + 128, data.data(), data.size());
  return out;
}

inline Bytes encode(FileKind kind, const Image& image, const SaveOptions& options = {}) {
  Bytes out;
  std::string error;
  if (!saveMemory(kind, image, out, error, options)) out.clear();
  return out;
}

}  // namespace vexlor::platform::imagefile::test
