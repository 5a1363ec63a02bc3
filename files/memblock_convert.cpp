// Blocks to and from bitmaps, images, sounds, meshes and arrays. A conversion whose
// entry on the other side is missing does nothing at all.
//
// A block's header arrives from files and from network peers, so nothing is read past
// the header before the block is known to hold everything the header promises.
#include <cstring>

#include "runtime/arrays.h"
#include "files/memblock_module.h"
#include "vexlor/memblock.h"

namespace vexlor {

using namespace memblock;

namespace {

constexpr int kErrBitmapNumber = 1001;
constexpr int kErrBitmapMissing = 1002;
constexpr int kErrImageNumber = 501;
constexpr int kErrImageMissing = 502;
constexpr int kErrImageLocked = 507;
constexpr int kErrSoundNumber = 3001;
constexpr int kErrSoundMissing = 3004;
constexpr int kErrMeshNumber = 7001;
constexpr int kErrMeshMissing = 7003;
constexpr int kErrNoArray = 109;
constexpr int kErrElementSize = 53;
constexpr int kErrArrayType = 54;

// Header sizes in bytes. A pixel block carries width, height and depth as three 32-bit words (12).
// A sound block carries seven 32-bit format fields (28). A mesh block carries format, vertex size
// and vertex count (12).
constexpr std::size_t kPixelHeader = 12;
constexpr std::size_t kSoundHeader = 28;
constexpr std::size_t kMeshHeader = 12;

// These are the highest numbers each conversion accepts. Bitmaps start at 0, while images, sounds
// and meshes start at 1, as the checkRange calls below show.
constexpr int kMaxBitmap = 21999999;
constexpr int kMaxImage = 22000000;
constexpr int kMaxSound = 21999999;
constexpr int kMaxMesh = 21999999;

// Both ends are included. For example, checkRange(0, 1, kMaxImage, kErrImageNumber) raises 501 and
// returns false.
bool checkRange(int number, int first, int last, int code) {
  if (number < first || number > last) {
    RaiseRuntimeError(code);
    return false;
  }
  return true;
}

// The value is copied through memcpy, so a header field at any offset in block data can be read
// without an aligned pointer.
std::uint32_t word(const unsigned char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

void putWord(unsigned char* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

// The source block of a conversion out of a block, numbered 1 to 257.
const Block* sourceBlock(int block) {
  // checkNumber raises 5101 before existing looks at the slot, because existing indexes the store
  // without a range check.
  if (!checkNumber(block)) return nullptr;
  return existing(block);
}

// The pixel header of a block: width and height above 0, depth 16 or 32, and every row
// present. 5105 otherwise.
struct PixelBlock {
  int width, height, depth;
  const unsigned char* rows;
  std::uint32_t bytes;
};

// Negative fields are clamped to 0 and the product is taken in 64 bits, so a crafted header cannot
// wrap into a small size. For example, width 100000, height 100000 and depth 32 give
// 40,000,000,000 bytes, which fails the comparison below.
bool readPixelHeader(const Block& b, PixelBlock& out) {
  if (std::size_t(b.size) >= kPixelHeader) {
    const std::int32_t width = std::int32_t(word(b.data));
    const std::int32_t height = std::int32_t(word(b.data + 4));
    const std::int32_t depth = std::int32_t(word(b.data + 8));
    const std::uint64_t rowsBytes =
        std::uint64_t(width > 0 ? width : 0) * std::uint64_t(height > 0 ? height : 0) *
        std::uint64_t(depth > 0 ? depth / 8 : 0);
    // The subtraction from b.size runs only after the first test has guaranteed at least 12 bytes,
    // so it cannot underflow. A 2x2 image at depth 32 needs 16 bytes of rows, so any block of 28
    // bytes or more passes.
    if (width > 0 && height > 0 && (depth == 16 || depth == 32) &&
        rowsBytes <= std::uint64_t(b.size) - kPixelHeader) {
      // bytes is what the header promises, not what the block holds. Any trailing bytes past the
      // rows are ignored.
      out = PixelBlock{width, height, depth, b.data + kPixelHeader, std::uint32_t(rowsBytes)};
      return true;
    }
  }
  RaiseRuntimeError(kErrRange);
  return false;
}

// A new block of header + payload bytes, or null after 5104.
unsigned char* blockWithHeader(int block, std::size_t header, std::uint64_t payload) {
  // The payload is refused if header plus payload would pass INT32_MAX, because Block::size is an
  // int. Both paths free the old block, so after a failure the target number holds no block.
  if (payload > std::uint64_t(INT32_MAX) - header) {
    freeBlock(block);
    RaiseRuntimeError(kErrNoMemory);
    return nullptr;
  }
  return replaceBlock(block, header + std::size_t(payload));
}

// An array's elements, in index order: reordering a list moves its element pointers,
// not its data, so storage order is not index order.
const ArrayHeader* usableArray(ArrayTable array) {
  if (!array) {
    RaiseRuntimeError(kErrNoArray);
    return nullptr;
  }
  const ArrayHeader* h = arrayHeader(array);
  if (h->elementSize == 0) {
    RaiseRuntimeError(kErrElementSize);
    return nullptr;
  }
  // A string element is the address of a string in this process: meaningless in a block,
  // and dangerous when a block sets it.
  if (h->type == kStringArrayType) {
    RaiseRuntimeError(kErrArrayType);
    return nullptr;
  }
  return h;
}

}  // namespace

// ---- Bitmaps --------------------------------------------------------------------------

void MakeMemoryBlockFromBitmap(int block, int bitmap) {
  MemblockState& s = state();
  if (!s.getBitmapData) return;
  if (!checkNumber(block) || !checkRange(bitmap, 0, kMaxBitmap, kErrBitmapNumber)) return;
  int width = 0, height = 0, depth = 0;
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  // A failed fetch is silent for bitmap 0 and raises 1002 for any other number. No call with 0
  // follows on this path.
  if (!s.getBitmapData(bitmap, 1, width, height, depth, data, size)) {
    if (bitmap != 0) RaiseRuntimeError(kErrBitmapMissing);
    return;
  }
  // blockWithHeader frees the target first, so an existing block is replaced, not refused.
  if (unsigned char* out = blockWithHeader(block, kPixelHeader, size)) {
    putWord(out, std::uint32_t(width));
    putWord(out + 4, std::uint32_t(height));
    putWord(out + 8, std::uint32_t(depth));
    if (size) std::memcpy(out + kPixelHeader, data, size);
  }
  // The call with 0 pairs with the fetch made with 1. It runs even when the block could not be
  // made.
  s.getBitmapData(bitmap, 0, width, height, depth, data, size);
}

void MakeBitmapFromMemoryBlock(int bitmap, int block) {
  MemblockState& s = state();
  // The bitmap number is checked before the block, so a bad bitmap number raises 1001 even when
  // the block is also missing.
  if (!s.makeBitmapFromData || !checkRange(bitmap, 0, kMaxBitmap, kErrBitmapNumber)) return;
  const Block* b = sourceBlock(block);
  PixelBlock p;
  if (!b || !readPixelHeader(*b, p)) return;
  // For bitmaps, depth comes first and the row byte count is passed. The image entry below takes
  // depth after width and height, with no byte count.
  s.makeBitmapFromData(p.depth, bitmap, p.width, p.height, p.rows, p.bytes);
}

// ---- Images ---------------------------------------------------------------------------

void MakeMemoryBlockFromImage(int block, int image) {
  MemblockState& s = state();
  if (!s.getImageData) return;
  if (!checkNumber(block) || !checkRange(image, 1, kMaxImage, kErrImageNumber)) return;
  std::uint32_t size = 0;
  int width = 0, height = 0, depth = 0;
  const std::uint8_t* data = s.getImageData(image, 1, &size, &width, &height, &depth);
  if (!data) {
    // A null result with size 1 raises 507, and any other null result raises 502. No call with 0
    // is made on this path.
    RaiseRuntimeError(size == 1 ? kErrImageLocked : kErrImageMissing);
    return;
  }
  if (unsigned char* out = blockWithHeader(block, kPixelHeader, size)) {
    putWord(out, std::uint32_t(width));
    putWord(out + 4, std::uint32_t(height));
    putWord(out + 8, std::uint32_t(depth));
    if (size) std::memcpy(out + kPixelHeader, data, size);
  }
  s.getImageData(image, 0, nullptr, nullptr, nullptr, nullptr);
}

void MakeImageFromMemoryBlock(int image, int block) {
  MemblockState& s = state();
  if (!s.makeImageFromData || !checkRange(image, 1, kMaxImage, kErrImageNumber)) return;
  const Block* b = sourceBlock(block);
  PixelBlock p;
  if (!b || !readPixelHeader(*b, p)) return;
  // Only the rows pointer is passed. readPixelHeader has already proved that width*height*depth/8
  // bytes follow the header.
  s.makeImageFromData(image, p.width, p.height, p.depth, p.rows);
}

// ---- Sounds ---------------------------------------------------------------------------

void MakeMemoryBlockFromSound(int block, int sound) {
  MemblockState& s = state();
  if (!s.getSoundData) return;
  if (!checkNumber(block) || !checkRange(sound, 1, kMaxSound, kErrSoundNumber)) return;
  int bitsPerSecond = 0, samplesPerSecond = 0, seconds = 0, size = 0;
  unsigned char* data = nullptr;
  WaveFormat format{};
  s.getSoundData(sound, &bitsPerSecond, &samplesPerSecond, &seconds, &data, &size, 1, &format);
  if (!data) {
    RaiseRuntimeError(kErrSoundMissing);
    return;
  }
  // A negative size from the sound entry counts as 0. That gives a 28-byte block holding only the
  // format header.
  if (unsigned char* out = blockWithHeader(block, kSoundHeader, std::uint64_t(size > 0 ? size : 0))) {
    // The format fields are widened to 32-bit words in this order. MakeSoundFromMemoryBlock reads
    // them back at offsets 0 to 24 in steps of 4.
    const std::uint32_t header[7] = {format.formatTag,       format.channels,
                                     format.samplesPerSecond, format.averageBytesPerSecond,
                                     format.blockAlign,      format.bitsPerSample,
                                     format.extraSize};
    for (int i = 0; i < 7; ++i) putWord(out + 4 * i, header[i]);
    if (size > 0) std::memcpy(out + kSoundHeader, data, std::size_t(size));
  }
  s.getSoundData(sound, &bitsPerSecond, &samplesPerSecond, &seconds, &data, &size, 0, &format);
}

void MakeSoundFromMemoryBlock(int sound, int block) {
  MemblockState& s = state();
  if (!s.makeSoundFromData || !checkRange(sound, 1, kMaxSound, kErrSoundNumber)) return;
  const Block* b = sourceBlock(block);
  if (!b) return;
  // Only the 28-byte header is required, and everything after it is passed as sample data. A block
  // of exactly 28 bytes therefore passes a payload of size 0.
  if (std::size_t(b->size) < kSoundHeader) {
    RaiseRuntimeError(kErrRange);
    return;
  }
  WaveFormat format{};
  // Each 16-bit field comes from the low half of its 32-bit word, and the high half is dropped.
  format.formatTag = std::uint16_t(word(b->data));
  format.channels = std::uint16_t(word(b->data + 4));
  format.samplesPerSecond = word(b->data + 8);
  format.averageBytesPerSecond = word(b->data + 12);
  format.blockAlign = std::uint16_t(word(b->data + 16));
  format.bitsPerSample = std::uint16_t(word(b->data + 20));
  format.extraSize = std::uint16_t(word(b->data + 24));
  s.makeSoundFromData(sound, format.formatTag, format.channels, int(format.samplesPerSecond),
                      b->data + kSoundHeader, b->size - int(kSoundHeader), format);
}

// ---- Meshes ---------------------------------------------------------------------------

void MakeMemoryBlockFromMesh(int block, int mesh) {
  MemblockState& s = state();
  if (!s.getMeshData) return;
  if (!checkNumber(block) || !checkRange(mesh, 1, kMaxMesh, kErrMeshNumber)) return;
  std::uint32_t format = 0;
  int vertexSize = 0, vertexCount = 0, size = 0;
  unsigned char* data = nullptr;
  s.getMeshData(mesh, &format, &vertexSize, &vertexCount, &data, &size, 1);
  if (!data) {
    RaiseRuntimeError(kErrMeshMissing);
    return;
  }
  // The header must describe exactly the vertices that follow it.
  const std::uint64_t bytes = std::uint64_t(vertexSize > 0 ? vertexSize : 0) *
                              std::uint64_t(vertexCount > 0 ? vertexCount : 0);
  // Suppose the entry reports vertex size 32 and count 100 but a smaller buffer. The copy of 3200
  // bytes would overrun it, so 7003 is raised and no block is made, yet the call with 0 below
  // still runs.
  if (bytes > std::uint64_t(size > 0 ? size : 0)) {
    RaiseRuntimeError(kErrMeshMissing);
  } else if (unsigned char* out = blockWithHeader(block, kMeshHeader, bytes)) {
    putWord(out, format);
    putWord(out + 4, std::uint32_t(vertexSize));
    putWord(out + 8, std::uint32_t(vertexCount));
    if (bytes) std::memcpy(out + kMeshHeader, data, std::size_t(bytes));
  }
  s.getMeshData(mesh, &format, &vertexSize, &vertexCount, &data, &size, 0);
}

void MakeMeshFromMemoryBlock(int mesh, int block) {
  MemblockState& s = state();
  if (!s.makeMeshFromData || !checkRange(mesh, 1, kMaxMesh, kErrMeshNumber)) return;
  const Block* b = sourceBlock(block);
  if (!b) return;
  // vertexSize must be above 0 and vertexCount 0 or more. A count of 0 passes with an empty vertex
  // area.
  bool whole = std::size_t(b->size) >= kMeshHeader;
  std::int32_t vertexSize = 0, vertexCount = 0;
  if (whole) {
    vertexSize = std::int32_t(word(b->data + 4));
    vertexCount = std::int32_t(word(b->data + 8));
    whole = vertexSize > 0 && vertexCount >= 0 &&
            std::uint64_t(vertexSize) * std::uint64_t(vertexCount) <=
                std::uint64_t(b->size) - kMeshHeader;
  }
  if (!whole) {
    RaiseRuntimeError(kErrRange);
    return;
  }
  // The format word at offset 0 is passed unchecked; only the sizes were validated.
  s.makeMeshFromData(mesh, word(b->data), vertexSize, b->data + kMeshHeader, vertexCount);
}

// This takes the same path and the same checks as MakeMeshFromMemoryBlock, including the call to
// the make entry.
void ChangeMeshFromMemoryBlock(int mesh, int block) { MakeMeshFromMemoryBlock(mesh, block); }

// ---- Arrays ---------------------------------------------------------------------------

void MakeMemoryBlockFromArray(int block, ArrayTable array) {
  if (!checkNumber(block)) return;
  const ArrayHeader* h = usableArray(array);
  if (!h) return;
  const std::size_t elementSize = h->elementSize;
  // The block has no header: its size is elementSize times count. An array with count 0 gives a
  // payload of 0, which replaceBlock refuses with 5104.
  unsigned char* out = blockWithHeader(block, 0, std::uint64_t(elementSize) * h->count);
  if (!out) return;
  for (std::uint32_t i = 0; i < h->count; ++i)
    if (array[i]) std::memcpy(out + i * elementSize, array[i], elementSize);
}

void MakeArrayFromMemoryBlock(ArrayTable array, int block) {
  if (!checkNumber(block)) return;
  const ArrayHeader* h = usableArray(array);
  if (!h) return;
  // The slot is read directly, not through existing, so a missing block returns without raising
  // 5103.
  const Block& b = state().blocks[block];
  if (!b.data) return;
  const std::size_t elementSize = h->elementSize;
  std::size_t left = std::size_t(b.size);
  // The loop stops when either the block or the array runs out, and a short last piece fills only
  // the front of its element. For example, with element size 4, count 3 and a 10-byte block, 4, 4
  // and then 2 bytes are copied, and element 2 keeps its last two bytes.
  for (std::uint32_t i = 0; i < h->count && left > 0; ++i) {
    const std::size_t n = left < elementSize ? left : elementSize;
    if (array[i]) std::memcpy(array[i], b.data + i * elementSize, n);
    left -= n;
  }
}

}  // namespace vexlor
