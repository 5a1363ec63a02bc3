// ---- Memory block module ---------------------------------------------------------------
// Lifecycle   Constructor (empties the store), Destructor (frees every block),
//             SetErrorHandler (errors go through the core's cell), PassCoreData (keeps
//             CoreData, binds the other modules' data entries). Module table row
//             "memblock": set-up 13, tear-down 11, refresh 7 (nothing to do).
// CoreData    reads  nothing
//             writes nothing
// Calls       bitmap.GetBitmapData, MakeBitmapFromData; image.GetImageData,
//             MakeImageFromData; sound.GetSoundData, MakeSoundFromData;
//             object.meshData.GetMeshData, MakeMeshFromData (all bound with CoreData; a
//             missing one makes its conversion do nothing)
// Offers      MemblockLink: MakeBlock, DeleteBlock, BlockSize, SetBlockSize, BlockData (the
//             file slots and multiplayer use them) and the conversions
// -------------------------------------------------------------------------------------
//
// The memory block module (its commands are in include/vexlor/memblock.h). Its filler,
// fillMemblockLink, is named in core/link_table.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/link_table.h"

namespace vexlor {

namespace memblock {

constexpr int kMaxBlock = 257;      // 257: the multiplayer module's scratch block
constexpr int kMaxUserBlock = 255;  // copies and file transfers

constexpr int kErrNumber = 5101;
constexpr int kErrExists = 5102;
constexpr int kErrMissing = 5103;
constexpr int kErrNoMemory = 5104;
constexpr int kErrRange = 5105;
constexpr int kErrSize = 5106;
constexpr int kErrByteValue = 5107;
constexpr int kErrWordValue = 5108;

struct Block {
  unsigned char* data = nullptr;  // null: no block
  int size = 0;                   // what the commands see
  int allocated = 0;              // what was allocated; size never goes above it
};

struct MemblockState {
  CoreData* core = nullptr;
  Block blocks[kMaxBlock + 1];  // index 0 unused

  // Entries of the other modules, collected at PassCoreData.
  decltype(BitmapLink::GetBitmapData) getBitmapData = nullptr;
  decltype(BitmapLink::MakeBitmapFromData) makeBitmapFromData = nullptr;
  decltype(ImageLink::GetImageData) getImageData = nullptr;
  decltype(ImageLink::MakeImageFromData) makeImageFromData = nullptr;
  decltype(SoundLink::GetSoundData) getSoundData = nullptr;
  decltype(SoundLink::MakeSoundFromData) makeSoundFromData = nullptr;
  decltype(MeshDataLink::GetMeshData) getMeshData = nullptr;
  decltype(MeshDataLink::MakeMeshFromData) makeMeshFromData = nullptr;
};

MemblockState& state();

// Block numbers 1 to last; raises 5101 otherwise.
bool checkNumber(int block, int last = kMaxBlock);
// The block, or null after 5103 (the number must already be checked).
Block* existing(int block);

// Frees block n if it exists; no error.
void freeBlock(int block);
// Frees block n, then makes it size zero bytes: null after 5104 (size must be 1 or more).
unsigned char* replaceBlock(int block, std::size_t size);

}  // namespace memblock
}  // namespace vexlor
