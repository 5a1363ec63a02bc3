// A stand-in for the memory-block module's link entries, for the multiplayer tests until
// that module is linked into the engine: a store of numbered blocks 1 to 257 and the image
// and bitmap conversions in the module's block layout (width, height, depth, then packed
// rows). Sounds and meshes have no stand-in.
#pragma once

#include <cstdint>

#include "core/core_data.h"

namespace vexlor::testing {

void installMemblockStandIn(MemblockLink& link);

// FNV-1a over the pixel block of an image or bitmap (with its width, height and depth),
// for comparing pictures between processes; 0 when there is none.
std::uint64_t imagePixelHash(int image);
std::uint64_t bitmapPixelHash(int bitmap);
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t seed = 1469598103934665603ull);

}  // namespace vexlor::testing
