// Arbitrary bytes as an image file: the info reader, then the memory loader with options
// picked from the input, then a DDS save and reload of what was loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imagefile/image_file.h"

namespace {

using namespace vexlor::platform::imagefile;

constexpr PixelFormat kFormats[] = {
    PixelFormat::Unknown,  PixelFormat::A8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::R8G8B8,
    PixelFormat::R5G6B5,   PixelFormat::A1R5G5B5, PixelFormat::A4R4G4B4, PixelFormat::A8,
    PixelFormat::L8,       PixelFormat::A8L8,     PixelFormat::Dxt1,     PixelFormat::Dxt5};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImageInfo info;
  std::string error;
  if (!readInfoMemory(data, size, info, error)) {
    Image image;
    if (loadMemory(data, size, {}, image, error)) __builtin_trap();  // info and load must agree
    return 0;
  }
  // Large claims are refused or bounded by the loader itself; skipping them keeps each run
  // fast enough for the fuzzer to explore.
  if (uint64_t(info.width) * info.height > 512 * 512) return 0;

  const uint8_t pick = size ? data[size - 1] : 0;
  LoadOptions options;
  options.format = kFormats[pick % (sizeof kFormats / sizeof kFormats[0])];
  options.mipLevels = (pick >> 4) & 1 ? 0 : 1;
  options.cube = (pick >> 5) & 1;
  options.colorKey = (pick >> 6) & 1 ? 0xFF000000u : 0;
  if ((pick >> 7) & 1) {
    options.rect = Rect{0, 0, int32_t((info.width + 1) / 2), int32_t((info.height + 1) / 2)};
    options.width = info.width / 3 + 1;
    options.height = info.height + 1;
    options.filter = static_cast<Filter>(pick & 3);
  }
  Image image;
  if (!loadMemory(data, size, options, image, error)) return 0;

  std::vector<uint8_t> saved;
  SaveOptions save;
  save.ddsFormat = PixelFormat::Unknown;
  if (!saveMemory(FileKind::Dds, image, saved, error, save)) __builtin_trap();
  Image again;
  if (!loadMemory(saved.data(), saved.size(), {}, again, error)) __builtin_trap();
  return 0;
}
