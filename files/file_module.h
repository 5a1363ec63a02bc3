// ---- File module ----------------------------------------------------------------------
// Lifecycle   Constructor (closes and clears every slot, starts the second half),
//             Destructor (closes every slot, dropping remembered names without relocking
//             them, and stops the second half: the folder search ends, a program being
//             waited for is let go, every file map this process uses is closed),
//             SetErrorHandler (errors go through the core's cell), PassCoreData (keeps
//             CoreData, binds the memory block entries). Module table row "file": set-up
//             11, tear-down 13, not refreshed.
// CoreData    reads  AllocString, PumpMessages, PrintText, ResolveMediaPath,
//                    UnlockMediaFile, RelockMediaFile
//             writes ResultList (ListFiles, ListDrives)
// Calls       memblock.MakeBlock, BlockSize, BlockData (bound with CoreData; without them
//             the memory block transfers do nothing)
// Offers      ModuleLink only
// -------------------------------------------------------------------------------------
//
// The file module (its commands are in include/vexlor/files.h and, for its second half,
// include/vexlor/filesystem.h): 64 file slots and the block formats written through them.
// The second half, folders, whole files, other programs and file maps, is in
// files/filesystem_module.h. Its filler, fillFileLink, is named in core/link_table.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/link_table.h"
#include "platform/sys/file_io.h"

namespace vexlor {

namespace files {

constexpr int kSlots = 64;

constexpr int kErrNoFile = 105;
constexpr int kErrFileExists = 106;
constexpr int kErrCannotOpen = 8201;
constexpr int kErrCannotCreate = 8202;
constexpr int kErrSlotOpen = 8203;
constexpr int kErrSlotClosed = 8204;
constexpr int kErrRead = 8211;
constexpr int kErrWrite = 8212;
constexpr int kErrSlotNumber = 8213;

struct FileSlot {
  platform::sys::File file;  // closed: the slot is free
  bool endOfFile = false;    // set by a read that came up short
  std::string resolvedName;  // reading slots: relocked when the slot closes
  // Reads go through this buffer, so a line read byte by byte costs no call per byte.
  std::vector<unsigned char> buffer;
  std::size_t bufferAt = 0;
  std::size_t bufferEnd = 0;
  std::int64_t consumed = 0;  // bytes handed out by reads so far
};

struct FileState {
  CoreData* core = nullptr;
  FileSlot slots[kSlots + 1];  // index 0 unused

  decltype(MemblockLink::MakeBlock) makeBlock = nullptr;
  decltype(MemblockLink::BlockSize) blockSize = nullptr;
  decltype(MemblockLink::BlockData) blockData = nullptr;
};

FileState& state();

// A slot number's check and an open slot's check, reported as errors or as warnings.
enum class Report { Error, Warning };
void report(Report how, int code);
// The open slot, or null after 8213 / 8204 reported as asked.
FileSlot* openSlot(int slot, Report how);

// Reads up to count bytes (count may be 0). The bytes that came, or -1 when the read
// failed. Does not touch the end-of-file flag.
std::int64_t readSome(FileSlot& slot, void* data, std::size_t count);
// Reads exactly count bytes: false on failure (a warning 8211 or an error, as asked) or
// when fewer came (the end-of-file flag is then set).
bool readExactly(FileSlot& slot, void* data, std::size_t count, Report how);
// Writes, reporting 8212 as asked on failure.
bool writeAll(FileSlot& slot, const void* data, std::size_t count, Report how);

// A program's file name as a local path.
std::string localPath(const char* name);

// The engine's string convention: frees oldString and returns a new copy of text
// (null, after error 101, when memory ran out).
char* giveString(char* oldString, const std::string& text);

}  // namespace files
}  // namespace vexlor
