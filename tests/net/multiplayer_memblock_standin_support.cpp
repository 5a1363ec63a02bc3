/*
 * Keeps numbered byte blocks in one in-memory map and installs functions into a MemblockLink so
 * that the engine's block commands use that map. Images and bitmaps become blocks with a 12-byte
 * header of width, height and depth as little-endian 32-bit values, followed by the pixel bytes;
 * blocks are turned back into pictures by reading that header. Each pixel read asks the image or
 * bitmap module with 1 and asks again with 0 once the bytes have been used. The pixel hashes use
 * FNV-1a over the same header followed by the pixels, so pictures can be compared by a single
 * number.
 */
#include "tests/net/multiplayer_memblock_standin.h"

#include <cstring>
#include <map>
#include <vector>

#include "gfx2d/bitmap_module.h"
#include "image/image_module.h"

namespace vexlor::testing {

namespace {

// A function-local static is built on first use, whatever the order of static initialisation;
// every link function shares it, and blocks stay in it across tests in the same process until they
// are deleted.
std::map<int, std::vector<unsigned char>>& blocks() {
  static std::map<int, std::vector<unsigned char>> b;
  return b;
}

bool validBlock(int block) { return block >= 1 && block <= 257; }

// Remaking an existing block replaces its bytes with size zeros; a block outside 1 to 257, or a
// size below 1, gives null and leaves the map unchanged.
unsigned char* makeBlock(int block, int size) {
  if (!validBlock(block) || size < 1) return nullptr;
  auto& b = blocks()[block];
  b.assign(std::size_t(size), 0);
  return b.data();
}

void deleteBlock(int block) { blocks().erase(block); }

int blockSize(int block) {
  auto it = blocks().find(block);
  return it == blocks().end() ? 0 : int(it->second.size());
}

// Only shrinks a block: a negative size, or one larger than the current size, is ignored.
void setBlockSize(int block, int size) {
  auto it = blocks().find(block);
  if (it != blocks().end() && size >= 0 && std::size_t(size) <= it->second.size())
    it->second.resize(std::size_t(size));
}

unsigned char* blockData(int block) {
  auto it = blocks().find(block);
  return it == blocks().end() ? nullptr : it->second.data();
}

// Writes little-endian, low byte first: 0x01020304 is stored as 04 03 02 01; get32 reads it back
// in the same order.
void put32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t get32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

void blockFromPixels(int block, int width, int height, int depth, const std::uint8_t* data,
                     std::size_t size) {
  // The 12 extra bytes are for the header; when makeBlock refuses the block number, nothing is
  // written.
  unsigned char* out = makeBlock(block, int(12 + size));
  if (!out) return;
  put32(out, std::uint32_t(width));
  put32(out + 4, std::uint32_t(height));
  put32(out + 8, std::uint32_t(depth));
  std::memcpy(out + 12, data, size);
}

void memblockFromImage(int block, int image) {
  std::uint32_t size = 0;
  int w = 0, h = 0, d = 0;
  const std::uint8_t* data = image::imageToPixelBlock(image, 1, &size, &w, &h, &d);
  // The block is made only when the module returned data and more than one byte, but the call with
  // 0 that follows runs in every case.
  if (data && size > 1) blockFromPixels(block, w, h, d, data, size);
  image::imageToPixelBlock(image, 0, &size, &w, &h, &d);
}

void imageFromMemblock(int image, int block) {
  auto it = blocks().find(block);
  if (it == blocks().end() || it->second.size() < 12) return;
  const unsigned char* b = it->second.data();
  const int w = int(get32(b)), h = int(get32(b + 4)), d = int(get32(b + 8));
  // The block must hold width × height × depth/8 bytes after the header: an 8 × 8 picture at depth
  // 32 needs 256 + 12 = 268 bytes; a shorter block is ignored.
  if (std::size_t(w) * std::size_t(h) * std::size_t(d / 8) + 12 > it->second.size()) return;
  image::pixelBlockToImage(image, w, h, d, b + 12);
}

void memblockFromBitmap(int block, int bitmap) {
  int w = 0, h = 0, d = 0;
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  if (!GetBitmapData(bitmap, 1, w, h, d, data, size)) return;
  blockFromPixels(block, w, h, d, data, size);
  GetBitmapData(bitmap, 0, w, h, d, data, size);
}

void bitmapFromMemblock(int bitmap, int block) {
  auto it = blocks().find(block);
  if (it == blocks().end() || it->second.size() < 12) return;
  const unsigned char* b = it->second.data();
  // Depth comes first in MakeBitmapFromData's arguments; everything after the 12-byte header is
  // passed on as pixel data.
  MakeBitmapFromData(int(get32(b + 8)), bitmap, int(get32(b)), int(get32(b + 4)), b + 12,
                     std::uint32_t(it->second.size() - 12));
}

std::uint64_t hashPixels(int w, int h, int d, const std::uint8_t* data, std::size_t size) {
  const int header[3] = {w, h, d};
  // The header is hashed first and the result seeds the hash of the pixels, so the same bytes at
  // other dimensions or depths give another hash.
  return fnv1a(data, size, fnv1a(header, sizeof header));
}

}  // namespace

std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t seed) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint64_t h = seed;
  // 1099511628211 is the 64-bit FNV prime, and the default seed in the header is the 64-bit FNV
  // offset basis; each byte is XORed in and then multiplied.
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

void installMemblockStandIn(MemblockLink& link) {
  link.MakeBlock = makeBlock;
  link.DeleteBlock = deleteBlock;
  link.BlockSize = blockSize;
  link.SetBlockSize = setBlockSize;
  link.BlockData = blockData;
  link.MakeMemoryBlockFromImage = memblockFromImage;
  link.MakeImageFromMemoryBlock = imageFromMemblock;
  link.MakeMemoryBlockFromBitmap = memblockFromBitmap;
  link.MakeBitmapFromMemoryBlock = bitmapFromMemblock;
}

std::uint64_t imagePixelHash(int image) {
  std::uint32_t size = 0;
  int w = 0, h = 0, d = 0;
  const std::uint8_t* data = image::imageToPixelBlock(image, 1, &size, &w, &h, &d);
  // 0 stands for no picture when the module returns no data or a single byte; the release call
  // with 0 still runs before returning.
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
