// The block store: lifecycle, making and deleting blocks, copies, typed access at a
// position, and the entries other modules use.
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "files/memblock_module.h"
#include "vexlor/memblock.h"

namespace vexlor {

namespace memblock {

// Values go to and from blocks as they lie in memory: blocks hold them little-endian.
static_assert(std::endian::native == std::endian::little);

// There is one store for the process, built on first use. Every slot starts as Block's defaults:
// null data, size 0.
MemblockState& state() {
  static MemblockState s;
  return s;
}

// last defaults to 257. CopyMemoryBlock passes kMaxUserBlock, so copies reach only blocks 1 to
// 255.
bool checkNumber(int block, int last) {
  if (block < 1 || block > last) {
    RaiseRuntimeError(kErrNumber);
    return false;
  }
  return true;
}

// The store is indexed without a range check, so the caller must pass checkNumber first.
Block* existing(int block) {
  Block& b = state().blocks[block];
  if (!b.data) {
    RaiseRuntimeError(kErrMissing);
    return nullptr;
  }
  return &b;
}

void freeBlock(int block) {
  Block& b = state().blocks[block];
  // free on null does nothing, so freeing an empty slot is harmless, and the reset leaves size and
  // allocated at 0.
  std::free(b.data);
  b = Block{};
}

unsigned char* replaceBlock(int block, std::size_t size) {
  // The old block is freed before any check, so a failed replace leaves the number empty.
  freeBlock(block);
  // A size of 0, or anything over INT_MAX, raises 5104, because Block::size is an int.
  if (size == 0 || size > std::size_t(INT_MAX)) {
    RaiseRuntimeError(kErrNoMemory);
    return nullptr;
  }
  auto* data = static_cast<unsigned char*>(std::calloc(size, 1));
  if (!data) {
    RaiseRuntimeError(kErrNoMemory);
    return nullptr;
  }
  // The bytes from calloc are zeroed, and size and allocated start equal, so setBlockSizeEntry can
  // later only shrink or restore.
  state().blocks[block] = Block{data, int(size), int(size)};
  return data;
}

namespace {

void freeAll() {
  for (int n = 1; n <= kMaxBlock; ++n) freeBlock(n);
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) { freeAll(); }

void destruct() { freeAll(); }

void setErrorHandler(int*) {}  // errors go through the core's cell

void passCoreData(CoreData* data) {
  MemblockState& s = state();
  s.core = data;
  const LinkTable& t = GetLinkTable();
  // The entries are copied from the link table once, here. Each conversion tests its pointer and
  // does nothing while it is null.
  s.getBitmapData = t.bitmap.GetBitmapData;
  s.makeBitmapFromData = t.bitmap.MakeBitmapFromData;
  s.getImageData = t.image.GetImageData;
  s.makeImageFromData = t.image.MakeImageFromData;
  s.getSoundData = t.sound.GetSoundData;
  s.makeSoundFromData = t.sound.MakeSoundFromData;
  s.getMeshData = t.object.meshData.GetMeshData;
  s.makeMeshFromData = t.object.meshData.MakeMeshFromData;
}

// ---- Entries for other modules: numbers 1 to 257, no runtime errors ---------------

bool inStore(int block) { return block >= 1 && block <= kMaxBlock; }

unsigned char* makeBlockEntry(int block, int size) {
  if (!inStore(block)) return nullptr;
  freeBlock(block);
  // Unlike replaceBlock, this raises nothing. A size below 1 or a failed calloc leaves the slot
  // freed and returns null.
  if (size < 1) return nullptr;
  auto* data = static_cast<unsigned char*>(std::calloc(std::size_t(size), 1));
  if (data) state().blocks[block] = Block{data, size, size};
  return data;
}

void deleteBlockEntry(int block) {
  if (inStore(block)) freeBlock(block);
}

int blockSizeEntry(int block) {
  // Returns 0 both for a number outside 1 to 257 and for an empty slot.
  if (!inStore(block) || !state().blocks[block].data) return 0;
  return state().blocks[block].size;
}

// Other modules shrink a block they over-allocated (a message buffer, say); the size can
// never pass what was allocated, or every bounds check would guard memory that is not
// there.
void setBlockSizeEntry(int block, int size) {
  if (!inStore(block)) return;
  Block& b = state().blocks[block];
  if (!b.data) return;
  // Size is clamped to 0..allocated. A 1024-byte block set to 2000 stays 1024, and set to 100 it
  // becomes 100. It can be set back to 1024 later, because allocated never changes here.
  b.size = size < 0 ? 0 : (size > b.allocated ? b.allocated : size);
}

unsigned char* blockDataEntry(int block) {
  // Returns null for an empty slot or a number outside 1 to 257, with no error.
  return inStore(block) ? state().blocks[block].data : nullptr;
}

// ---- Typed access -------------------------------------------------------------------

// The block for an access of width bytes at position: 5101, 5103, then 5105.
Block* accessible(int block, int position, int width) {
  if (!checkNumber(block)) return nullptr;
  Block* b = existing(block);
  if (!b) return nullptr;
  // The end is summed in 64 bits, because position INT_MAX plus width 4 would wrap as an int. With
  // a 10-byte block, a dword fits at position 6 (6+4=10) but not at 7.
  if (position < 0 || std::int64_t(position) + width > b->size) {
    RaiseRuntimeError(kErrRange);
    return nullptr;
  }
  return b;
}

template <typename T>
void store(int block, int position, T value) {
  // The value's bytes are copied as they lie in memory, little-endian by the static_assert. An
  // access that fails writes nothing.
  if (Block* b = accessible(block, position, int(sizeof(T))))
    std::memcpy(b->data + position, &value, sizeof(T));
}

template <typename T>
T load(int block, int position) {
  T value{};
  // After a failed access the error is already raised, and the zero-initialised value is returned.
  if (Block* b = accessible(block, position, int(sizeof(T))))
    std::memcpy(&value, b->data + position, sizeof(T));
  return value;
}

}  // namespace
}  // namespace memblock

using namespace memblock;

void fillMemblockLink(MemblockLink& link) {
  link.life.Constructor = construct;
  link.life.Destructor = destruct;
  link.life.SetErrorHandler = setErrorHandler;
  link.life.PassCoreData = passCoreData;
  link.MakeBlock = makeBlockEntry;
  link.DeleteBlock = deleteBlockEntry;
  link.BlockSize = blockSizeEntry;
  link.SetBlockSize = setBlockSizeEntry;
  link.BlockData = blockDataEntry;
  link.MakeMemoryBlockFromImage = MakeMemoryBlockFromImage;
  link.MakeImageFromMemoryBlock = MakeImageFromMemoryBlock;
  link.MakeMemoryBlockFromBitmap = MakeMemoryBlockFromBitmap;
  link.MakeBitmapFromMemoryBlock = MakeBitmapFromMemoryBlock;
  link.MakeMemoryBlockFromSound = MakeMemoryBlockFromSound;
  link.MakeSoundFromMemoryBlock = MakeSoundFromMemoryBlock;
  link.MakeMemoryBlockFromMesh = MakeMemoryBlockFromMesh;
  link.MakeMeshFromMemoryBlock = MakeMeshFromMemoryBlock;
}

// ---- Commands -------------------------------------------------------------------------

void MakeMemoryBlock(int block, int size) {
  if (!checkNumber(block)) return;
  // An existing block is refused with 5102 here, whereas the conversions replace it.
  if (state().blocks[block].data) {
    RaiseRuntimeError(kErrExists);
    return;
  }
  if (size < 1) {
    RaiseRuntimeError(kErrSize);
    return;
  }
  replaceBlock(block, std::size_t(size));
}

void DeleteMemoryBlock(int block) {
  // existing raises 5103 when the slot is empty, and then nothing is freed.
  if (!checkNumber(block) || !existing(block)) return;
  freeBlock(block);
}

int MemoryBlockExist(int block) {
  if (!checkNumber(block)) return 0;
  return state().blocks[block].data ? 1 : 0;
}

std::uintptr_t GetMemoryBlockPtr(int block) {
  if (!checkNumber(block)) return 0;
  const Block* b = existing(block);
  return b ? reinterpret_cast<std::uintptr_t>(b->data) : 0;
}

int GetMemoryBlockSize(int block) {
  if (!checkNumber(block)) return 0;
  const Block* b = existing(block);
  return b ? b->size : 0;
}

void CopyMemoryBlock(int from, int to, int fromPosition, int toPosition, int bytes) {
  // Both numbers must be 1 to 255, so the two highest slots cannot be copied to or from.
  if (!checkNumber(from, kMaxUserBlock) || !checkNumber(to, kMaxUserBlock)) return;
  const Block* source = existing(from);
  if (!source) return;
  const Block* target = existing(to);
  if (!target) return;
  // In 64 bits: a position near INT_MAX plus a count must not wrap into range.
  if (fromPosition < 0 || fromPosition >= source->size || toPosition < 0 ||
      toPosition >= target->size || bytes < 0 ||
      std::int64_t(fromPosition) + bytes > source->size ||
      std::int64_t(toPosition) + bytes > target->size) {
    // Both positions must lie strictly inside their blocks even when bytes is 0.
    RaiseRuntimeError(kErrRange);
    return;
  }
  // memmove handles overlapping ranges, as in a copy within one block.
  std::memmove(target->data + toPosition, source->data + fromPosition, std::size_t(bytes));
}

void WriteMemoryBlockByte(int block, int position, int value) {
  // The position is checked before the value, so a bad position raises 5105 before a bad value
  // could raise 5107.
  if (!accessible(block, position, 1)) return;
  if (value < 0 || value > 255) {
    RaiseRuntimeError(kErrByteValue);
    return;
  }
  store(block, position, std::uint8_t(value));
}

// This overload skips the range check, because every uint8_t already fits.
void WriteMemoryBlockByte(int block, int position, std::uint8_t value) {
  store(block, position, value);
}

void WriteMemoryBlockWord(int block, int position, int value) {
  if (!accessible(block, position, 2)) return;
  if (value < 0 || value > 65535) {
    RaiseRuntimeError(kErrWordValue);
    return;
  }
  store(block, position, std::uint16_t(value));
}

void WriteMemoryBlockWord(int block, int position, std::uint16_t value) {
  store(block, position, value);
}

void WriteMemoryBlockDword(int block, int position, int value) {
  // A negative value is stored as its 32-bit two's-complement pattern.
  store(block, position, std::int32_t(value));
}

void WriteMemoryBlockDword(int block, int position, std::uint32_t value) {
  store(block, position, value);
}

void WriteMemoryBlockFloat(int block, int position, float value) { store(block, position, value); }

// Bytes and words come back unsigned (0 to 255 and 0 to 65535), while dwords come back signed, so
// bytes FF FF FF FF read as -1.
int MemoryBlockByte(int block, int position) { return load<std::uint8_t>(block, position); }
int MemoryBlockWord(int block, int position) { return load<std::uint16_t>(block, position); }
int MemoryBlockDword(int block, int position) { return load<std::int32_t>(block, position); }
float MemoryBlockFloat(int block, int position) { return load<float>(block, position); }

}  // namespace vexlor
