// Memory blocks written to and read from file slots.
#include "tests/files/files_fixture.h"

namespace vexlor::testing {
namespace {

using FileMemblocks = FilesTest;

TEST_F(FileMemblocks, BlocksGoToFilesSizedOrRawAndComeBack) {
  makeBlock(1, {1, 2, 3, 4, 5});
  OpenToWrite(1, "blocks.dat");
  WriteMemoryBlock(1, 1);
  WriteMemoryBlockData(1, 1);
  CloseFile(1);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(readFile("blocks.dat"), (Bytes{5, 0, 0, 0, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));

  makeBlock(2, {9, 9});
  OpenToRead(1, "blocks.dat");
  ReadMemoryBlock(1, 2);  // replaces the block that was there
  EXPECT_EQ(blockBytes(2), (Bytes{1, 2, 3, 4, 5}));
  // The whole file's size, filled from where the slot stands: the rest stays zero.
  MakeMemoryBlockFromFile(3, 1);
  EXPECT_EQ(blockBytes(3), (Bytes{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(FileEnd(1), 1);
  CloseFile(1);
  EXPECT_EQ(takeError(), 0);

  OpenToRead(1, "blocks.dat");
  MakeMemoryBlockFromFile(3, 1);
  EXPECT_EQ(blockBytes(3), readFile("blocks.dat"));
  EXPECT_EQ(FileEnd(1), 0);
  CloseFile(1);
}

TEST_F(FileMemblocks, CodesAreErrors) {
  writeFile("empty.dat", Bytes{});
  writeFile("two.dat", Bytes{1, 2});
  OpenToWrite(1, "out.dat");
  WriteMemoryBlock(1, 7);
  EXPECT_EQ(takeError(), 5103);
  WriteMemoryBlockData(1, 0);
  EXPECT_EQ(takeError(), 5101);
  makeBlock(256, {1});
  WriteMemoryBlock(1, 256);  // the store has it, but files take 1 to 255
  EXPECT_EQ(takeError(), 5101);
  CloseFile(1);

  OpenToRead(2, "empty.dat");
  ReadMemoryBlock(2, 1);
  EXPECT_EQ(takeError(), 8211);
  MakeMemoryBlockFromFile(1, 2);
  EXPECT_EQ(takeError(), 8211);
  CloseFile(2);
  OpenToRead(2, "two.dat");
  ReadMemoryBlock(2, 1);  // half a size
  EXPECT_EQ(takeError(), 8211);
  EXPECT_EQ(FileEnd(2), 1);
  CloseFile(2);
  MakeMemoryBlockFromFile(1, 65);
  EXPECT_EQ(takeError(), 8213);
  EXPECT_EQ(readFile("out.dat"), Bytes{});
}

// A size read from a file is not trusted: one beyond what the file still holds is a read
// failure, and neither costs nor replaces a block.
TEST_F(FileMemblocks, ASizeBeyondTheFileMakesNoBlock) {
  for (std::uint32_t size : {0xFFFFFFF0u, 0x7FFFFFFFu, 4u}) {
    Bytes bytes;
    put32(bytes, size);
    putText(bytes, "abc");
    writeFile("lies.dat", bytes);
    makeBlock(4, {7});
    OpenToRead(1, "lies.dat");
    ReadMemoryBlock(1, 4);
    EXPECT_EQ(takeError(), 8211) << size;
    EXPECT_EQ(blockBytes(4), Bytes{7}) << size;
    CloseFile(1);
  }
  // A size of zero asks for a block that cannot be made.
  writeFile("zero.dat", Bytes{0, 0, 0, 0});
  OpenToRead(1, "zero.dat");
  ReadMemoryBlock(1, 4);
  EXPECT_EQ(takeError(), 5104);
  CloseFile(1);
}

TEST_F(FileMemblocks, WithoutTheMemoryBlockModuleTheTransfersDoNothing) {
  const MemblockLink saved = GetLinkTable().memblock;
  GetLinkTable().memblock = MemblockLink{};
  GetLinkTable().file.PassCoreData(GetCoreData());
  WriteMemoryBlock(65, 1);
  ReadMemoryBlock(0, 300);
  MakeMemoryBlockFromFile(300, 1);
  EXPECT_EQ(takeError(), 0);
  GetLinkTable().memblock = saved;
}

}  // namespace
}  // namespace vexlor::testing
