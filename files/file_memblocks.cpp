// Memory blocks to and from file slots. Every failure here is a runtime error, and the
// memory blocks are reached through the memory-block module's entries.
#include <climits>
#include <cstdint>

#include "files/file_module.h"
#include "vexlor/files.h"

namespace vexlor {

using namespace files;

namespace {

constexpr int kErrBlockNumber = 5101;
constexpr int kErrBlockMissing = 5103;
constexpr int kErrBlockNotMade = 5104;
constexpr int kMaxFileBlock = 255;

bool blocksPresent() {
  const FileState& s = state();
  return s.makeBlock && s.blockSize && s.blockData;
}

bool checkBlock(int block) {
  if (block < 1 || block > kMaxFileBlock) {
    RaiseRuntimeError(kErrBlockNumber);
    return false;
  }
  return true;
}

void writeBlock(int slot, int block, bool sized) {
  if (!blocksPresent()) return;
  FileSlot* s = openSlot(slot, Report::Error);
  if (!s || !checkBlock(block)) return;
  const unsigned char* data = state().blockData(block);
  if (!data) {
    RaiseRuntimeError(kErrBlockMissing);
    return;
  }
  const int size = state().blockSize(block);
  const std::uint32_t header = std::uint32_t(size);
  if (sized && !writeAll(*s, &header, 4, Report::Error)) return;
  writeAll(*s, data, std::size_t(size > 0 ? size : 0), Report::Error);
}

}  // namespace

void WriteMemoryBlock(int slot, int block) { writeBlock(slot, block, true); }

void WriteMemoryBlockData(int slot, int block) { writeBlock(slot, block, false); }

void ReadMemoryBlock(int slot, int block) {
  if (!blocksPresent()) return;
  FileSlot* s = openSlot(slot, Report::Error);
  if (!s || !checkBlock(block)) return;
  std::uint32_t size = 0;
  if (!readExactly(*s, &size, 4, Report::Error)) return;
  // The size comes from the file: one larger than what the file still holds is corrupt,
  // and must not cost a block of that size.
  const std::int64_t left = s->file.size() - s->consumed;
  if (std::int64_t(size) > left) {
    RaiseRuntimeError(kErrRead);
    return;
  }
  unsigned char* data = size <= std::uint32_t(INT_MAX) ? state().makeBlock(block, int(size)) : nullptr;
  if (!data) {
    RaiseRuntimeError(kErrBlockNotMade);
    return;
  }
  readExactly(*s, data, size, Report::Error);
}

void MakeMemoryBlockFromFile(int block, int slot) {
  if (!blocksPresent()) return;
  FileSlot* s = openSlot(slot, Report::Error);
  if (!s || !checkBlock(block)) return;
  // The whole file's size, whatever has been read of it already: the bytes that follow
  // the current position fill the front of the block, and the rest stays zero.
  const std::int64_t size = s->file.size();
  if (size <= 0) {
    RaiseRuntimeError(kErrRead);
    return;
  }
  unsigned char* data = size <= INT_MAX ? state().makeBlock(block, int(size)) : nullptr;
  if (!data) {
    RaiseRuntimeError(kErrBlockNotMade);
    return;
  }
  const std::int64_t n = readSome(*s, data, std::size_t(size));
  if (n < 0)
    RaiseRuntimeError(kErrRead);
  else if (n < size)
    s->endOfFile = true;
}

}  // namespace vexlor
