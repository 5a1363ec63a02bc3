// DIB: a BMP file of the plainest layout, uncompressed and bottom-up, that every reader takes.
#include "platform/imagefile/containers.h"

namespace vexlor::platform::imagefile::detail {

void writeDib(const Argb& image, bool alpha, std::vector<uint8_t>& out) {
  const uint32_t bytesPerPixel = alpha ? 4 : 3;
  const uint32_t stride = (image.width * bytesPerPixel + 3) & ~3u;
  const uint32_t dataOffset = 14 + 40;
  const uint32_t fileSize = dataOffset + stride * image.height;
  out.assign(fileSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, fileSize);
  put32(10, dataOffset);
  put32(14, 40);  // the 40-byte information header
  put32(18, image.width);
  put32(22, image.height);  // positive: the last row comes first
  put16(26, 1);             // planes
  put16(28, bytesPerPixel * 8);
  put32(34, stride * image.height);
  put32(38, 2835);  // 72 dots per inch
  put32(42, 2835);
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* row = out.data() + dataOffset + size_t(image.height - 1 - y) * stride;
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint32_t px = image.px[size_t(y) * image.width + x];
      for (uint32_t i = 0; i < bytesPerPixel; ++i) row[x * bytesPerPixel + i] = uint8_t(px >> (8 * i));
    }
  }
}

}  // namespace vexlor::platform::imagefile::detail
