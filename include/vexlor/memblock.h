// Memory blocks: numbered, zero-filled byte buffers that a program fills and reads at byte
// offsets, copies between, saves to files (vexlor/files.h) and converts to and from
// bitmaps, images, sounds, meshes and arrays. Values in blocks are little-endian.
//
// Blocks 1 to 257 (257 is the multiplayer module's scratch block); copies and file
// transfers take 1 to 255. Errors: 5101 number out of range, 5102 block already exists,
// 5103 block does not exist, 5104 no memory for the block, 5105 position or range outside
// the block (or a block whose header promises more than it holds), 5106 size below 1,
// 5107 byte value outside 0 to 255, 5108 word value outside 0 to 65535. A command that
// raises one does nothing else; a read that fails returns 0.
//
// Converted blocks (header fields are 32-bit words):
//   bitmap, image: width, height, depth (16 or 32), then the rows top first, packed
//                  (width x depth / 8 bytes each), in the surface's own pixel format
//   sound:         format tag, channels, samples per second, average bytes per second,
//                  block align, bits per sample, extra-format size, then the samples
//   mesh:          vertex format code, bytes per vertex, vertex count, then the vertices,
//                  each three a triangle
//   array:         the elements' bytes in index order, no header
//
// 64-bit: GetMemoryBlockPtr gives a pointer-sized address, where the engine first handed
// out a 32-bit integer.
#pragma once

#include <cstdint>

#include "vexlor/arrays.h"

namespace vexlor {

void MakeMemoryBlock(int block, int size);
void DeleteMemoryBlock(int block);
int MemoryBlockExist(int block);  // 1 or 0
std::uintptr_t GetMemoryBlockPtr(int block);
int GetMemoryBlockSize(int block);

// Copies bytes from one block to another (or within one block: overlapping ranges are
// moved). Both ranges must lie inside their blocks and start inside them.
void CopyMemoryBlock(int from, int to, int fromPosition, int toPosition, int bytes);

// A byte needs 0 <= position < size, a word position < size - 1, a dword or float
// position < size - 3. The forms taking a value of the exact width never raise 5107
// or 5108.
void WriteMemoryBlockByte(int block, int position, int value);
void WriteMemoryBlockByte(int block, int position, std::uint8_t value);
void WriteMemoryBlockWord(int block, int position, int value);
void WriteMemoryBlockWord(int block, int position, std::uint16_t value);
void WriteMemoryBlockDword(int block, int position, int value);
void WriteMemoryBlockDword(int block, int position, std::uint32_t value);
void WriteMemoryBlockFloat(int block, int position, float value);
int MemoryBlockByte(int block, int position);   // 0 to 255
int MemoryBlockWord(int block, int position);   // 0 to 65535
int MemoryBlockDword(int block, int position);  // signed
float MemoryBlockFloat(int block, int position);

// Conversions into a block replace any block of that number. Bitmap 0 is the screen.
// Codes of the other side: bitmaps 1001 (number outside 0 to 21999999), 1002 (missing);
// images 501 (outside 1 to 22000000), 502 (missing), 507 (cannot be locked); sounds 3001
// (outside 1 to 21999999), 3004 (missing); meshes 7001 (outside 1 to 21999999), 7003
// (missing). Without the module on the other side a conversion does nothing.
void MakeMemoryBlockFromBitmap(int block, int bitmap);
void MakeBitmapFromMemoryBlock(int bitmap, int block);
void MakeMemoryBlockFromImage(int block, int image);
void MakeImageFromMemoryBlock(int image, int block);
void MakeMemoryBlockFromSound(int block, int sound);
void MakeSoundFromMemoryBlock(int sound, int block);
void MakeMemoryBlockFromMesh(int block, int mesh);
void MakeMeshFromMemoryBlock(int mesh, int block);
void ChangeMeshFromMemoryBlock(int mesh, int block);  // the same as MakeMeshFromMemoryBlock

// Arrays: 109 for a null array, 53 for an element size of 0, 54 for an array of strings
// (its elements are addresses, which mean nothing outside this process). From an array:
// a block of element size x count bytes (5104 when that is 0 or too big). To an array:
// as many bytes as both hold; without the block nothing happens.
void MakeMemoryBlockFromArray(int block, ArrayTable array);
void MakeArrayFromMemoryBlock(ArrayTable array, int block);

}  // namespace vexlor
