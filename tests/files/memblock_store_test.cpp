// The block store: numbers, sizes, typed access at a position, copies, and the entries
// other modules use.
#include <climits>
#include <cstring>

#include "tests/files/files_fixture.h"

namespace vexlor::testing {
namespace {

using MemblockStore = FilesTest;

TEST_F(MemblockStore, NumbersRunFromOneTo257AndCopiesStopAt255) {
  MakeMemoryBlock(257, 8);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(MemoryBlockExist(257), 1);
  MakeMemoryBlock(258, 8);
  EXPECT_EQ(takeError(), 5101);
  EXPECT_EQ(MemoryBlockExist(0), 0);
  EXPECT_EQ(takeError(), 5101);

  MakeMemoryBlock(1, 8);
  MakeMemoryBlock(256, 8);
  CopyMemoryBlock(1, 256, 0, 0, 4);
  EXPECT_EQ(takeError(), 5101);
  CopyMemoryBlock(256, 1, 0, 0, 4);
  EXPECT_EQ(takeError(), 5101);
}

TEST_F(MemblockStore, MakeDeleteAndQueries) {
  MakeMemoryBlock(3, 0);
  EXPECT_EQ(takeError(), 5106);
  EXPECT_EQ(MemoryBlockExist(3), 0);

  MakeMemoryBlock(3, 1);
  EXPECT_EQ(GetMemoryBlockSize(3), 1);
  EXPECT_EQ(MemoryBlockByte(3, 0), 0);
  MakeMemoryBlock(3, 5);
  EXPECT_EQ(takeError(), 5102);
  EXPECT_EQ(GetMemoryBlockSize(3), 1);

  // The address is a full pointer: writes through it are what the commands read.
  MakeMemoryBlock(4, 16);
  auto* data = reinterpret_cast<std::uint8_t*>(GetMemoryBlockPtr(4));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data, GetLinkTable().memblock.BlockData(4));
  data[15] = 0xAB;
  EXPECT_EQ(MemoryBlockByte(4, 15), 0xAB);

  DeleteMemoryBlock(4);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(MemoryBlockExist(4), 0);
  DeleteMemoryBlock(4);
  EXPECT_EQ(takeError(), 5103);
  EXPECT_EQ(GetMemoryBlockPtr(4), 0u);
  EXPECT_EQ(takeError(), 5103);
  EXPECT_EQ(GetMemoryBlockSize(4), 0);
  EXPECT_EQ(takeError(), 5103);
}

struct Access {
  const char* what;
  int position;
  long long value;
  int code;  // 0: works
};

// A four-byte block; the position is tested before the value.
TEST_F(MemblockStore, WritesCheckPositionThenValue) {
  const Access table[] = {
      {"dword", 0, -1, 0},        {"dword", 1, 0, 5105},     {"dword", -1, 0, 5105},
      {"word", 2, 65535, 0},      {"word", 3, 0, 5105},      {"word", 0, 65536, 5108},
      {"word", 0, -1, 5108},      {"byte", 3, 255, 0},       {"byte", 4, 0, 5105},
      {"byte", 0, 256, 5107},     {"byte", 0, -1, 5107},     {"byte", 4, 256, 5105},
      {"float", 0, 0, 0},         {"float", 1, 0, 5105},
  };
  MakeMemoryBlock(1, 4);
  for (const Access& a : table) {
    SCOPED_TRACE(std::string(a.what) + " at " + std::to_string(a.position) + " = " +
                 std::to_string(a.value));
    const std::string w = a.what;
    if (w == "dword") WriteMemoryBlockDword(1, a.position, int(a.value));
    if (w == "word") WriteMemoryBlockWord(1, a.position, int(a.value));
    if (w == "byte") WriteMemoryBlockByte(1, a.position, int(a.value));
    if (w == "float") WriteMemoryBlockFloat(1, a.position, 2.5f);
    EXPECT_EQ(takeError(), a.code);
  }
  MakeMemoryBlock(2, 8);
  WriteMemoryBlockDword(2, 0, -2);
  WriteMemoryBlockWord(2, 4, 0xBEEF);
  WriteMemoryBlockByte(2, 6, 255);
  EXPECT_EQ(MemoryBlockDword(2, 0), -2);
  EXPECT_EQ(MemoryBlockWord(2, 4), 0xBEEF);
  EXPECT_EQ(MemoryBlockByte(2, 6), 255);
  EXPECT_EQ(MemoryBlockByte(2, 0), 0xFE);  // little-endian
  WriteMemoryBlockFloat(2, 4, 1.5f);
  EXPECT_EQ(MemoryBlockFloat(2, 4), 1.5f);
  EXPECT_EQ(MemoryBlockDword(2, 4), 0x3FC00000);

  // Failing reads give 0.
  EXPECT_EQ(MemoryBlockDword(2, 5), 0);
  EXPECT_EQ(takeError(), 5105);
  EXPECT_EQ(MemoryBlockFloat(9, 0), 0.0f);
  EXPECT_EQ(takeError(), 5103);

  // Values of the exact width cannot be out of range.
  WriteMemoryBlockByte(2, 7, std::uint8_t(200));
  WriteMemoryBlockWord(2, 4, std::uint16_t(40000));
  WriteMemoryBlockDword(2, 0, 0xFFFFFFFFu);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(MemoryBlockByte(2, 7), 200);
  EXPECT_EQ(MemoryBlockWord(2, 4), 40000);
  EXPECT_EQ(MemoryBlockDword(2, 0), -1);
}

TEST_F(MemblockStore, CopyChecksBothRangesAndMovesOverlaps) {
  makeBlock(1, {1, 2, 3, 4, 5, 6, 7, 8});
  makeBlock(2, Bytes(4, 0));

  CopyMemoryBlock(1, 2, 4, 0, 4);  // ends exactly at both ends
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(blockBytes(2), (Bytes{5, 6, 7, 8}));
  CopyMemoryBlock(1, 2, 0, 0, 0);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(blockBytes(2), (Bytes{5, 6, 7, 8}));

  // Overlapping ranges of one block, both ways: as if through a separate buffer.
  CopyMemoryBlock(1, 1, 0, 2, 6);
  EXPECT_EQ(blockBytes(1), (Bytes{1, 2, 1, 2, 3, 4, 5, 6}));
  CopyMemoryBlock(1, 1, 2, 0, 6);
  EXPECT_EQ(blockBytes(1), (Bytes{1, 2, 3, 4, 5, 6, 5, 6}));
  EXPECT_EQ(takeError(), 0);

  struct Bad {
    int from, to, fromPosition, toPosition, bytes, code;
  } bad[] = {
      {1, 2, 8, 0, 0, 5105},        // the source position must lie inside
      {1, 2, 0, 4, 0, 5105},        // so must the target position
      {1, 2, 0, 0, 5, 5105},        // past the target's end
      {1, 2, 5, 0, 4, 5105},        // past the source's end
      {1, 2, 0, 0, -1, 5105},
      {1, 2, 1, 0, INT_MAX, 5105},  // sums that wrap in 32 bits
      {1, 2, 0, 3, INT_MAX, 5105},
      {1, 2, 1, 1, INT_MAX, 5105},
      {1, 3, 0, 0, 1, 5103},
      {3, 1, 0, 0, 1, 5103},
  };
  for (const Bad& b : bad) {
    CopyMemoryBlock(b.from, b.to, b.fromPosition, b.toPosition, b.bytes);
    EXPECT_EQ(takeError(), b.code) << b.from << " " << b.fromPosition << " -> " << b.to << " "
                                   << b.toPosition << " x " << b.bytes;
  }
  EXPECT_EQ(blockBytes(2), (Bytes{5, 6, 7, 8}));
}

TEST_F(MemblockStore, EntriesForOtherModulesRaiseNothingAndNeverGrowABlock) {
  const MemblockLink& link = GetLinkTable().memblock;
  unsigned char* data = link.MakeBlock(257, 100);
  ASSERT_NE(data, nullptr);
  data[0] = 7;
  EXPECT_EQ(link.BlockSize(257), 100);
  // A second make replaces the block without the error the command would raise.
  data = link.MakeBlock(257, 10);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(GetMemoryBlockSize(257), 10);

  link.SetBlockSize(257, 4);
  EXPECT_EQ(GetMemoryBlockSize(257), 4);
  WriteMemoryBlockDword(257, 1, 0);  // the checks follow the recorded size
  EXPECT_EQ(takeError(), 5105);
  link.SetBlockSize(257, 1000);  // never past what was allocated
  EXPECT_EQ(link.BlockSize(257), 10);
  link.SetBlockSize(257, -5);
  EXPECT_EQ(link.BlockSize(257), 0);
  link.SetBlockSize(257, 10);
  EXPECT_EQ(link.BlockSize(257), 10);

  EXPECT_EQ(link.MakeBlock(0, 10), nullptr);
  EXPECT_EQ(link.MakeBlock(258, 10), nullptr);
  EXPECT_EQ(link.MakeBlock(5, 0), nullptr);
  EXPECT_EQ(link.BlockData(5), nullptr);
  EXPECT_EQ(link.BlockSize(5), 0);
  EXPECT_EQ(link.BlockSize(300), 0);
  link.SetBlockSize(5, 10);
  link.DeleteBlock(5);
  link.DeleteBlock(-1);
  link.DeleteBlock(257);
  EXPECT_EQ(MemoryBlockExist(257), 0);
  EXPECT_EQ(takeError(), 0);
}

}  // namespace
}  // namespace vexlor::testing
