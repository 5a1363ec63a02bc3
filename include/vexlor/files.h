// File slots: 64 numbered files (1 to 64) opened for reading or for writing, read and
// written front to back. Names may be written the Windows way (backslashes, a drive
// letter, any letter case): `Media\Save.DAT` finds media/save.dat.
//
// Byte formats, little-endian:
//   byte 1 byte unsigned; word 2 bytes unsigned; long 4 bytes signed; float 4 bytes IEEE
//   string         the text, then CR LF (no length, no zero)
//   file block     uint32 size, then the file's bytes
//   folder block   uint32 file count, then per file: uint32 name length (with the zero),
//                  the path below the folder with "\" between parts and a closing zero,
//                  then a file block. Only files are stored; empty folders are not.
//   memory block   uint32 size, then the bytes (WriteMemoryBlockData: the bytes only)
//
// Errors and warnings. Opening and the memory-block transfers raise runtime errors; every
// other slot command reports its failures as warnings, which leave the error cell alone.
//   105 OpenToRead: no such file                106 OpenToWrite: the file exists (warning)
//   8201 the file cannot be opened (warning)    8202 the file cannot be created (warning)
//   8203 the slot is already open (OpenToRead: error, OpenToWrite: warning)
//   8204 the slot is not open    8211 a read failed    8212 a write failed
//   8213 slot outside 1 to 64
//   memory-block transfers take blocks 1 to 255: 5101, 5103 (missing), 5104 (not made)
#pragma once

#include <cstdint>

#include "vexlor/memblock.h"

namespace vexlor {

// Opens an existing file for reading (through the media folder and its hooks).
void OpenToRead(int slot, const char* file);
// Creates a new file for writing; a file that already exists is never overwritten (106):
// delete it first.
void OpenToWrite(int slot, const char* file);
void CloseFile(int slot);
int FileOpen(int slot);  // 1 when the slot is open
// 1 once a read came up short: after the first read past the end, not after the last
// byte was read.
int FileEnd(int slot);

// Reads return 0 for bytes that did not come. The second forms also store the value.
int ReadByte(int slot);  // 0 to 255
int ReadByte(int slot, std::uint8_t& value);
int ReadWord(int slot);  // 0 to 65535
int ReadWord(int slot, std::uint16_t& value);
int ReadLong(int slot);  // signed
int ReadLong(int slot, std::int32_t& value);
float ReadFloat(int slot);
float ReadFloat(int slot, float& value);
// One line: bytes below 32 other than tab end it (and are dropped); after a CR the next
// byte is dropped too, whatever it is (the LF of CR LF).
char* ReadString(char* oldString, int slot);

void WriteByte(int slot, int value);  // the low 8 bits
void WriteWord(int slot, int value);  // the low 16 bits
void WriteLong(int slot, int value);
void WriteFloat(int slot, float value);
void WriteString(int slot, const char* text);  // the text, then CR LF

// Reads and drops count bytes (nothing for count <= 0).
void SkipBytes(int slot, int count);

// A whole file as a file block; nothing is written when it cannot be read.
void WriteFileBlock(int slot, const char* file);
// The next file block into file (its folders are made; an existing file is replaced). A
// block cut short writes the bytes that came and sets FileEnd.
void ReadFileBlock(int slot, const char* file);
// Every file below folder as a folder block. Symbolic links are not followed (and not
// stored), nor are pipes and devices.
void WriteDirBlock(int slot, const char* folder);
// The next folder block into folder (made when missing). A block naming a path that
// would leave folder (a ".." part, an absolute path, a drive letter) is refused whole:
// nothing of it is written. Paths are never followed through a symbolic link.
void ReadDirBlock(int slot, const char* folder);

void WriteMemoryBlock(int slot, int block);      // uint32 size, then the bytes
void WriteMemoryBlockData(int slot, int block);  // the bytes only
// The next sized memory block into block (replacing it). A size beyond what is left of
// the file is a read failure (8211) and makes no block.
void ReadMemoryBlock(int slot, int block);
// A block the size of the whole file, filled from the slot's position on.
void MakeMemoryBlockFromFile(int block, int slot);

}  // namespace vexlor
