// Bitmaps and images through memory blocks in a started engine: real surfaces and
// textures, round trips byte for byte, and the codes of the other side.
#include <filesystem>
#include <unistd.h>

#include "tests/core/engine_fixture.h"
#include "vexlor/bitmap.h"
#include "vexlor/gfx2d.h"
#include "vexlor/image.h"
#include "vexlor/memblock.h"

namespace vexlor::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class MemblockPictures : public EngineTest {
 protected:
  // Clears whatever code start() may have left, so each test's first takeError sees only its own
  // call.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(start(), 0);
    errorCell = 0;
  }
  // Each destructor runs only when its link entry is set.
  void TearDown() override {
    // The image and sprite modules outlive CloseEngine; each test starts them empty.
    if (auto destroy = GetLinkTable().sprite.life.Destructor) destroy();
    if (auto destroy = GetLinkTable().image.life.Destructor) destroy();
    EngineTest::TearDown();
  }

  int takeError() {
    const int code = errorCell;
    errorCell = 0;
    return code;
  }

  // A pixel block: width, height, depth, then the given pixels (each depth / 8 bytes).
  static void makePixelBlock(int block, int width, int height, int depth,
                             const std::vector<std::uint32_t>& pixels) {
    // An existing block is deleted first so it can be remade at the new size.
    if (MemoryBlockExist(block)) DeleteMemoryBlock(block);
    const int bytes = depth / 8;
    // The size is the 12-byte header plus depth / 8 bytes per pixel, for example 12 + 6 x 4 = 36
    // for a 3x2 block at 32 bits.
    MakeMemoryBlock(block, 12 + int(pixels.size()) * bytes);
    WriteMemoryBlockDword(block, 0, width);
    WriteMemoryBlockDword(block, 4, height);
    WriteMemoryBlockDword(block, 8, depth);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Pixels are written as 4-byte words at depth 32 and as 2-byte words otherwise.
      if (bytes == 4)
        WriteMemoryBlockDword(block, 12 + int(i) * 4, std::uint32_t(pixels[i]));
      else
        WriteMemoryBlockWord(block, 12 + int(i) * 2, std::uint16_t(pixels[i]));
    }
  }

  static Bytes blockBytes(int block) {
    Bytes out;
    const auto* data = reinterpret_cast<const std::uint8_t*>(GetMemoryBlockPtr(block));
    // When a block has no pointer, the result is empty rather than a read.
    if (data) out.assign(data, data + GetMemoryBlockSize(block));
    return out;
  }
};

TEST_F(MemblockPictures, BitmapsGoToBlocksAndBackByteForByte) {
  const std::vector<std::uint32_t> pixels = {0xFF102030, 0xFF405060, 0xFF708090,
                                             0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
  makePixelBlock(1, 3, 2, 32, pixels);
  MakeBitmapFromMemoryBlock(1, 1);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(BitmapWidth(1), 3);
  EXPECT_EQ(BitmapHeight(1), 2);
  SetCurrentBitmap(1);
  // Pixels are stored row by row, so at width 3 the point (2,0) is pixel 2 and (0,1) is pixel 3.
  EXPECT_EQ(Point(2, 0), 0xFF708090u);
  EXPECT_EQ(Point(0, 1), 0xFFA0B0C0u);
  SetCurrentBitmap(0);

  MakeMemoryBlockFromBitmap(2, 1);
  EXPECT_EQ(takeError(), 0);
  // The comparison covers the header as well as the pixels, so width, height and depth must also
  // come back unchanged.
  EXPECT_EQ(blockBytes(2), blockBytes(1));

  // A 16-bit block makes a 16-bit bitmap that gives the same words back.
  makePixelBlock(3, 2, 2, 16, {0xF800, 0x07E0, 0x001F, 0xFFFF});
  MakeBitmapFromMemoryBlock(4, 3);
  EXPECT_EQ(BitmapDepth(4), 16);
  MakeMemoryBlockFromBitmap(5, 4);
  EXPECT_EQ(blockBytes(5), blockBytes(3));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(MemblockPictures, TheScreenIsBitmapZero) {
  MakeMemoryBlockFromBitmap(1, 0);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(GetMemoryBlockSize(1), 1228812);  // 12 + 640 x 480 x 4
  EXPECT_EQ(MemoryBlockDword(1, 0), 640);
  EXPECT_EQ(MemoryBlockDword(1, 4), 480);
  EXPECT_EQ(MemoryBlockDword(1, 8), 32);

  makePixelBlock(2, 2, 1, 32, {0xFF00FF00, 0xFFFF0000});
  // Bitmap 0 takes pixels from a block like any other bitmap, and Point then reads them back from
  // it.
  MakeBitmapFromMemoryBlock(0, 2);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(Point(0, 0), 0xFF00FF00u);
  EXPECT_EQ(Point(1, 0), 0xFFFF0000u);
}

TEST_F(MemblockPictures, BitmapCodes) {
  // A missing bitmap gives 1002 and leaves no block, and bitmap numbers -1 and 22000000 give 1001.
  // Block 0 and block 258 give 5101, and a missing block gives 5103.
  MakeMemoryBlockFromBitmap(1, 5);
  EXPECT_EQ(takeError(), 1002);
  EXPECT_EQ(MemoryBlockExist(1), 0);
  MakeMemoryBlockFromBitmap(1, -1);
  EXPECT_EQ(takeError(), 1001);
  MakeMemoryBlockFromBitmap(1, 22000000);
  EXPECT_EQ(takeError(), 1001);
  MakeMemoryBlockFromBitmap(0, 0);
  EXPECT_EQ(takeError(), 5101);
  MakeBitmapFromMemoryBlock(22000000, 1);
  EXPECT_EQ(takeError(), 1001);
  MakeBitmapFromMemoryBlock(1, 258);
  EXPECT_EQ(takeError(), 5101);
  MakeBitmapFromMemoryBlock(1, 9);
  EXPECT_EQ(takeError(), 5103);
  makePixelBlock(2, 4, 4, 32, {1, 2, 3});  // three pixels where sixteen are promised
  MakeBitmapFromMemoryBlock(1, 2);
  EXPECT_EQ(takeError(), 5105);
  EXPECT_EQ(BitmapExist(1), 0);
}

TEST_F(MemblockPictures, ImagesGoToBlocksAndBackByteForByte) {
  const std::vector<std::uint32_t> pixels = {0x80112233, 0xFF445566, 0x00778899, 0x12345678,
                                             0xFFFFFFFF, 0x01020304, 0x7F7F7F7F, 0xDEADBEEF,
                                             0, 1, 2, 3};
  makePixelBlock(1, 4, 3, 32, pixels);
  // The pixels include alpha values from 0 to 0xFF, and the round trip must keep each one.
  MakeImageFromMemoryBlock(7, 1);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(ImageExist(7), 1);
  MakeMemoryBlockFromImage(2, 7);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(blockBytes(2), blockBytes(1));

  makePixelBlock(3, 3, 1, 16, {0x8000, 0x7C1F, 0x03E0});
  MakeImageFromMemoryBlock(8, 3);
  MakeMemoryBlockFromImage(4, 8);
  EXPECT_EQ(blockBytes(4), blockBytes(3));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(MemblockPictures, ImageCodes) {
  // Unlike bitmap 0, image 0 is out of range and gives 501, as does 22000001. A missing image
  // gives 502.
  MakeMemoryBlockFromImage(1, 0);
  EXPECT_EQ(takeError(), 501);
  MakeMemoryBlockFromImage(1, 22000001);
  EXPECT_EQ(takeError(), 501);
  MakeMemoryBlockFromImage(1, 3);
  EXPECT_EQ(takeError(), 502);
  MakeImageFromMemoryBlock(0, 1);
  EXPECT_EQ(takeError(), 501);
  MakeImageFromMemoryBlock(1, 1);
  EXPECT_EQ(takeError(), 5103);

  // A compressed texture has no rows to hand out.
  makePixelBlock(1, 4, 4, 32, std::vector<std::uint32_t>(16, 0xFF336699));
  MakeImageFromMemoryBlock(1, 1);
  // The process id in the file name keeps runs in parallel from sharing one file, which is removed
  // once the image is loaded.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("vexlor_memblock_" + std::to_string(getpid()) + ".dds"))
                               .string();
  SaveImage(file.c_str(), 1, 1);
  LoadImage(file.c_str(), 2, 1);
  std::filesystem::remove(file);
  ASSERT_EQ(ImageExist(2), 1);
  ASSERT_EQ(takeError(), 0);
  // The image loaded from the saved file is the one refused with 507.
  MakeMemoryBlockFromImage(3, 2);
  EXPECT_EQ(takeError(), 507);
}

}  // namespace
}  // namespace vexlor::testing
