// The block side of the conversions: layouts, the other module's entries called with the
// right data, headers that promise more than their block holds, and arrays. The sound and
// mesh modules are stood in for by the functions below; bitmaps and images make real
// round trips in memblock_pictures_test.cpp.
#include <cstring>
#include <map>

#include "runtime/arrays.h"
#include "tests/files/files_fixture.h"

namespace vexlor::testing {
namespace {

// ---- A stand-in sound module -------------------------------------------------------

struct StoredSound {
  // The wave format handed back with the samples, copied field for field into the caller's
  // WaveFormat.
  WaveFormat format;
  Bytes data;
};
std::map<int, StoredSound> sounds;
// Buffers handed out by getSoundData and not yet handed back; TearDown expects it to be zero
// again.
int soundBuffersOut = 0;

// Mode 1 hands out a fresh copy of the stored samples; any other mode takes a buffer back and
// frees it. With format {1,2,44100,176400,4,16,0} and 1000 bytes, the outputs are 1411200 bits per
// second, 176400 / 2 = 88200 samples per second, and 1000 / 176400 = 0 seconds.
void getSoundData(int sound, int* bitsPerSecond, int* samplesPerSecond, int* seconds,
                  unsigned char** data, int* size, int mode, WaveFormat* format) {
  if (mode != 1) {
    delete[] *data;
    *data = nullptr;
    --soundBuffersOut;
    return;
  }
  // An unknown sound returns with every output untouched, so the caller sees only what it had set
  // before the call.
  auto it = sounds.find(sound);
  if (it == sounds.end()) return;
  const StoredSound& s = it->second;
  *format = s.format;
  *data = new unsigned char[s.data.size()];
  // Counted at each allocation and matched by the decrement in the hand-back branch above.
  ++soundBuffersOut;
  std::memcpy(*data, s.data.data(), s.data.size());
  *size = int(s.data.size());
  *bitsPerSecond = int(s.format.averageBytesPerSecond * 8);
  *samplesPerSecond = int(s.format.averageBytesPerSecond / (s.format.bitsPerSample / 8));
  *seconds = int(s.data.size() / s.format.averageBytesPerSecond);
}

int soundsMade = 0;
void makeSoundFromData(int sound, int, int, int, const unsigned char* data, int size,
                       WaveFormat format) {
  ++soundsMade;
  // A made sound replaces any stored under the same number and keeps its own copy of the caller's
  // bytes.
  sounds[sound] = StoredSound{format, Bytes(data, data + size)};
}

// ---- A stand-in mesh module --------------------------------------------------------

struct StoredMesh {
  std::uint32_t format;
  int vertexSize;
  int vertexCount;
  Bytes vertices;
};
std::map<int, StoredMesh> meshes;
int meshBuffersOut = 0;

// This follows the same contract as getSoundData: a release value of 1 hands out a copy, and any
// other value frees *data and lowers meshBuffersOut.
void getMeshData(int mesh, std::uint32_t* format, int* vertexSize, int* vertexCount,
                 unsigned char** data, int* size, int release) {
  if (release != 1) {
    delete[] *data;
    *data = nullptr;
    --meshBuffersOut;
    return;
  }
  auto it = meshes.find(mesh);
  if (it == meshes.end()) return;
  const StoredMesh& m = it->second;
  *format = m.format;
  *vertexSize = m.vertexSize;
  *vertexCount = m.vertexCount;
  *data = new unsigned char[m.vertices.size()];
  ++meshBuffersOut;
  std::memcpy(*data, m.vertices.data(), m.vertices.size());
  *size = int(m.vertices.size());
}

int meshesMade = 0;
void makeMeshFromData(int mesh, std::uint32_t format, int vertexSize,
                      const unsigned char* vertices, int vertexCount) {
  ++meshesMade;
  // The vertex bytes are stride times count, computed in size_t. For a 20-byte stride and 3
  // vertices that is 60 bytes.
  meshes[mesh] = StoredMesh{format, vertexSize, vertexCount,
                            Bytes(vertices, vertices + std::size_t(vertexSize) * vertexCount)};
}

// ---- Bitmap and image entries that only count calls --------------------------------

int picturesMade = 0;
// The bitmap and image entries only count calls, so a refused block shows up as picturesMade
// staying at zero.
void countBitmap(int, int, int, int, const std::uint8_t*, std::uint32_t) { ++picturesMade; }
void countImage(int, int, int, int, const void*) { ++picturesMade; }

class MemblockConvert : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    sounds.clear();
    meshes.clear();
    soundBuffersOut = meshBuffersOut = soundsMade = meshesMade = picturesMade = 0;
    LinkTable& t = GetLinkTable();
    t.sound.GetSoundData = getSoundData;
    t.sound.MakeSoundFromData = makeSoundFromData;
    t.object.meshData.GetMeshData = getMeshData;
    t.object.meshData.MakeMeshFromData = makeMeshFromData;
    t.bitmap.MakeBitmapFromData = countBitmap;
    t.image.MakeImageFromData = countImage;
    t.memblock.life.PassCoreData(GetCoreData());
  }

  void TearDown() override {
    EXPECT_EQ(soundBuffersOut, 0) << "a sound buffer was not handed back";
    EXPECT_EQ(meshBuffersOut, 0) << "a mesh buffer was not handed back";
    FilesTest::TearDown();
  }

  // Reads as unsigned so that header words such as 0x80000001 compare without a sign mismatch.
  static std::uint32_t dword(int block, int position) {
    return std::uint32_t(MemoryBlockDword(block, position));
  }
};

// Each of the seven format fields becomes a 4-byte word, so the block is a 28-byte header followed
// by the samples: 28 + 1000 gives the size of 1028 checked below.
TEST_F(MemblockConvert, SoundsGoThroughABlockWithTheirWaveFormatWidened) {
  Bytes samples(1000);
  // i * 7 wraps modulo 256, so the samples are not one repeated byte.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(i * 7);
  sounds[5] = StoredSound{WaveFormat{1, 2, 44100, 176400, 4, 16, 0}, samples};

  MakeMemoryBlockFromSound(1, 5);
  EXPECT_EQ(takeError(), 0);
  ASSERT_EQ(GetMemoryBlockSize(1), 1028);
  const std::uint32_t header[7] = {1, 2, 44100, 176400, 4, 16, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dword(1, 4 * i), header[i]) << "field " << i;
  const Bytes block = blockBytes(1);
  EXPECT_EQ(Bytes(block.begin() + 28, block.end()), samples);

  MakeSoundFromMemoryBlock(6, 1);
  EXPECT_EQ(takeError(), 0);
  ASSERT_EQ(sounds.count(6), 1u);
  const WaveFormat& f = sounds[6].format;
  EXPECT_EQ(f.formatTag, 1);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.samplesPerSecond, 44100u);
  EXPECT_EQ(f.averageBytesPerSecond, 176400u);
  EXPECT_EQ(f.blockAlign, 4);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(sounds[6].data, samples);

  // The 16-bit fields take the low half of their words; the rates keep all 32 bits.
  WriteMemoryBlockDword(1, 4, 0x00030001);
  // 0x80000001 goes in through an int cast. It comes back whole as samplesPerSecond, while the
  // channels word 0x00030001 keeps only its low half, 1.
  WriteMemoryBlockDword(1, 8, int(0x80000001u));
  MakeSoundFromMemoryBlock(7, 1);
  EXPECT_EQ(sounds[7].format.channels, 1);
  EXPECT_EQ(sounds[7].format.samplesPerSecond, 0x80000001u);
}

// Sound numbers 0 and 22000000 give 3001, block 258 gives 5101, and a missing sound gives 3004
// without leaving a block behind. A missing block gives 5103.
TEST_F(MemblockConvert, SoundNumbersAndMissingSounds) {
  MakeMemoryBlockFromSound(1, 0);
  EXPECT_EQ(takeError(), 3001);
  MakeMemoryBlockFromSound(1, 22000000);
  EXPECT_EQ(takeError(), 3001);
  MakeMemoryBlockFromSound(258, 1);
  EXPECT_EQ(takeError(), 5101);
  MakeMemoryBlockFromSound(1, 9);
  EXPECT_EQ(takeError(), 3004);
  EXPECT_EQ(MemoryBlockExist(1), 0);
  MakeSoundFromMemoryBlock(0, 1);
  EXPECT_EQ(takeError(), 3001);
  MakeSoundFromMemoryBlock(1, 2);
  EXPECT_EQ(takeError(), 5103);
}

TEST_F(MemblockConvert, MeshesGoThroughABlockAsFormatStrideCountAndVertices) {
  Bytes vertices(3 * 20);
  for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = std::uint8_t(255 - i);
  // With format 0x112, a 20-byte stride and 3 vertices, the block is a 12-byte header of three
  // words followed by 60 vertex bytes.
  meshes[4] = StoredMesh{0x112, 20, 3, vertices};

  MakeMemoryBlockFromMesh(2, 4);
  EXPECT_EQ(takeError(), 0);
  ASSERT_EQ(GetMemoryBlockSize(2), 12 + 60);
  EXPECT_EQ(dword(2, 0), 0x112u);
  EXPECT_EQ(dword(2, 4), 20u);
  EXPECT_EQ(dword(2, 8), 3u);
  const Bytes block = blockBytes(2);
  EXPECT_EQ(Bytes(block.begin() + 12, block.end()), vertices);

  MakeMeshFromMemoryBlock(8, 2);
  ChangeMeshFromMemoryBlock(9, 2);
  EXPECT_EQ(takeError(), 0);
  for (int mesh : {8, 9}) {
    ASSERT_EQ(meshes.count(mesh), 1u) << mesh;
    EXPECT_EQ(meshes[mesh].format, 0x112u);
    EXPECT_EQ(meshes[mesh].vertexCount, 3);
    EXPECT_EQ(meshes[mesh].vertices, vertices);
  }

  // A missing mesh gives 7003, while the out-of-range numbers 22000000 and 0 give 7001.
  MakeMemoryBlockFromMesh(2, 5);
  EXPECT_EQ(takeError(), 7003);
  MakeMemoryBlockFromMesh(2, 22000000);
  EXPECT_EQ(takeError(), 7001);
  MakeMeshFromMemoryBlock(0, 2);
  EXPECT_EQ(takeError(), 7001);
}

struct Malformed {
  const char* name;
  Bytes block;
};

// Each word is written little-endian, low byte first, followed by extra zero bytes. For example,
// {2,2,32} with 16 extra bytes gives 12 + 16 = 28 bytes, exactly 2 x 2 x 4 pixel bytes.
Bytes header(std::initializer_list<std::uint32_t> words, std::size_t extra) {
  Bytes out;
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(w >> (8 * i)));
  out.resize(out.size() + extra);
  return out;
}

// Blocks arrive from files and peers: a header that promises more than the block holds
// is refused before anything is read past it.
TEST_F(MemblockConvert, HeadersThatPromiseMoreThanTheBlockHoldsAreRefused) {
  // Picture headers are width, height and depth. A 2x2 block at 32 bits needs 16 pixel bytes, and
  // 3x1 at 16 bits needs 6. 0x10000 x 0x10000 x 4 = 2^34 wraps to 0 in 32 bits, and 0x7FFFFFFF
  // squared times 4 passes 2^63.
  const Malformed pictures[] = {
      {"shorter than its header", Bytes(11)},
      {"one byte short", header({2, 2, 32}, 15)},
      {"16-bit, one byte short", header({3, 1, 16}, 5)},
      {"width 0", header({0, 2, 32}, 16)},
      {"negative height", header({2, 0xFFFFFFFF, 32}, 16)},
      {"depth 24", header({2, 2, 24}, 16)},
      {"a size that wraps in 32 bits", header({0x10000, 0x10000, 32}, 16)},
      {"a size that wraps in 64 bits of int", header({0x7FFFFFFF, 0x7FFFFFFF, 32}, 16)},
  };
  for (const Malformed& m : pictures) {
    SCOPED_TRACE(m.name);
    makeBlock(1, m.block);
    MakeBitmapFromMemoryBlock(3, 1);
    EXPECT_EQ(takeError(), 5105);
    MakeImageFromMemoryBlock(3, 1);
    EXPECT_EQ(takeError(), 5105);
  }
  EXPECT_EQ(picturesMade, 0);
  makeBlock(1, header({2, 2, 32}, 16));  // exactly enough
  MakeBitmapFromMemoryBlock(3, 1);
  MakeImageFromMemoryBlock(3, 1);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(picturesMade, 2);

  // A mesh needs stride x count bytes after the 12-byte header: 12 x 3 = 36. The count 0xFFFFFFFD
  // is -3 as an int, and 4 x 0x40000000 = 2^32 wraps to 0.
  const Malformed meshBlocks[] = {
      {"shorter than its header", Bytes(11)},
      {"one byte short", header({0x112, 12, 3}, 35)},
      {"stride 0", header({0x112, 0, 3}, 36)},
      {"negative count", header({0x112, 12, 0xFFFFFFFD}, 36)},
      {"a size that wraps in 32 bits", header({0x112, 4, 0x40000000}, 36)},
  };
  for (const Malformed& m : meshBlocks) {
    SCOPED_TRACE(m.name);
    makeBlock(1, m.block);
    MakeMeshFromMemoryBlock(3, 1);
    EXPECT_EQ(takeError(), 5105);
  }
  EXPECT_EQ(meshesMade, 0);

  // The sound header is 28 bytes, so 27 bytes are refused, while 28 bytes make a sound with no
  // samples.
  makeBlock(1, Bytes(27));
  MakeSoundFromMemoryBlock(3, 1);
  EXPECT_EQ(takeError(), 5105);
  EXPECT_EQ(soundsMade, 0);
  makeBlock(1, Bytes(28));  // a header and no samples
  MakeSoundFromMemoryBlock(3, 1);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(soundsMade, 1);
}

TEST_F(MemblockConvert, WithoutTheOtherModuleAConversionDoesNothing) {
  LinkTable& t = GetLinkTable();
  t.sound = SoundLink{};
  t.object.meshData = MeshDataLink{};
  t.bitmap = BitmapLink{};
  t.image = ImageLink{};
  t.memblock.life.PassCoreData(GetCoreData());
  makeBlock(1, header({2, 2, 32}, 16));
  // Sound 0 and bitmap -1 raise 3001 and 1001 when the links are present, but raise nothing here,
  // and the block stays as it was.
  MakeMemoryBlockFromSound(1, 0);
  MakeSoundFromMemoryBlock(0, 1);
  MakeMemoryBlockFromMesh(1, 1);
  MakeMeshFromMemoryBlock(1, 1);
  MakeMemoryBlockFromBitmap(1, -1);
  MakeBitmapFromMemoryBlock(1, 1);
  MakeMemoryBlockFromImage(1, 1);
  MakeImageFromMemoryBlock(1, 1);
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(blockBytes(1), header({2, 2, 32}, 16));
}

// ---- Arrays ---------------------------------------------------------------------------

std::int32_t element(ArrayTable a, int i) {
  std::int32_t v;
  std::memcpy(&v, a[i], 4);
  return v;
}
void setElement(ArrayTable a, int i, std::int32_t v) { std::memcpy(a[i], &v, 4); }

TEST_F(MemblockConvert, ArraysGoThroughBlocksInIndexOrder) {
  // Per its comment, the array holds three 4-byte integers; ArrayPrepend and ArrayInsertAt may
  // return a new table, so a is reassigned after each.
  ArrayTable a = ArrayCreate(nullptr, 41, 2);  // three 4-byte integers
  for (int i = 0; i < 3; ++i) setElement(a, i, 10 + i);
  // The new element 0 lives after the others in storage: the block must still start
  // with it.
  a = ArrayPrepend(a);
  setElement(a, 0, 9);
  // Inserting at index 2 after the prepend gives the index order 9, 10, 99, 11, 12, which is 5 x 4
  // = 20 bytes in the block.
  a = ArrayInsertAt(a, 2);
  setElement(a, 2, 99);

  MakeMemoryBlockFromArray(1, a);
  EXPECT_EQ(takeError(), 0);
  ASSERT_EQ(GetMemoryBlockSize(1), 20);
  const int expected[] = {9, 10, 99, 11, 12};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MemoryBlockDword(1, 4 * i), expected[i]) << i;

  for (int i = 0; i < 5; ++i) WriteMemoryBlockDword(1, 4 * i, 100 + i);
  MakeArrayFromMemoryBlock(a, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(element(a, i), 100 + i) << i;

  // A short block fills what it covers, a part of an element included; a long one
  // stops at the array's end.
  setElement(a, 1, 0x11223344);
  // Six bytes cover element 0 and the low two bytes of element 1. Little-endian, 0x11223344
  // becomes 0x11220002, and element 2 keeps 102.
  makeBlock(2, {1, 0, 0, 0, 2, 0});
  MakeArrayFromMemoryBlock(a, 2);
  EXPECT_EQ(element(a, 0), 1);
  EXPECT_EQ(element(a, 1), 0x11220002);
  EXPECT_EQ(element(a, 2), 102);
  // 64 bytes of 0xFF fill all five elements (20 bytes), so element 4 reads -1; the remaining 44
  // bytes are ignored.
  makeBlock(3, Bytes(64, 0xFF));
  MakeArrayFromMemoryBlock(a, 3);
  EXPECT_EQ(element(a, 4), -1);
  EXPECT_EQ(takeError(), 0);

  // Block 4 was never made, so element 0 keeps the -1 left by block 3.
  MakeArrayFromMemoryBlock(a, 4);  // no block: nothing happens
  EXPECT_EQ(takeError(), 0);
  EXPECT_EQ(element(a, 0), -1);
  ArrayFree(a);
}

// A null array gives 109, block 258 gives 5101, and an element size of 0 gives 53 in both
// directions.
TEST_F(MemblockConvert, ArrayCodes) {
  MakeMemoryBlockFromArray(1, nullptr);
  EXPECT_EQ(takeError(), 109);
  MakeArrayFromMemoryBlock(nullptr, 1);
  EXPECT_EQ(takeError(), 109);
  ArrayTable bytes = ArrayCreate(nullptr, 11, 3);
  MakeMemoryBlockFromArray(258, bytes);
  EXPECT_EQ(takeError(), 5101);
  ArrayTable empty = ArrayCreate(nullptr, 1, 3);  // element size 0
  MakeMemoryBlockFromArray(1, empty);
  EXPECT_EQ(takeError(), 53);
  MakeArrayFromMemoryBlock(empty, 1);
  EXPECT_EQ(takeError(), 53);
  ArrayFree(empty);
  ArrayFree(bytes);
}

// A string element is an address in this process: exporting it would leak addresses into
// files and messages, and importing one would let a block point the array anywhere.
TEST_F(MemblockConvert, ArraysOfStringsAreRefused) {
  ArrayTable strings = ArrayCreate(nullptr, 2, 1);  // type 2: strings
  ASSERT_NE(strings, nullptr);
  makeBlock(1, Bytes(64, 0x41));
  MakeMemoryBlockFromArray(2, strings);
  EXPECT_EQ(takeError(), 54);
  // The refusal comes before any block is made.
  EXPECT_EQ(MemoryBlockExist(2), 0);
  MakeArrayFromMemoryBlock(strings, 1);
  EXPECT_EQ(takeError(), 54);
  // Element 0 is still null: none of the block's 0x41 bytes reached the string pointer.
  char* text;
  std::memcpy(&text, strings[0], sizeof text);
  EXPECT_EQ(text, nullptr);
  ArrayFree(strings);
}

}  // namespace
}  // namespace vexlor::testing
