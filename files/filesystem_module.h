// The file module's second half (its commands are in include/vexlor/filesystem.h):
// folders and the folder search, whole files, other programs and file maps.
//
// Lifecycle: the file module's Constructor calls startFileSystem and its Destructor
// stopFileSystem (files/file_slots.cpp): the search ends, a program being waited for is
// let go, and every file map this process uses is closed (the last user removes it).
// Reads CoreData: AllocString, PumpMessages, PrintText, ResolveMediaPath,
// UnlockMediaFile, RelockMediaFile. Writes CoreData: the result list (ListFiles,
// ListDrives).
// Calls no link entries.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/folder_listing.h"
#include "platform/sys/shared_map.h"

namespace vexlor::files {

constexpr int kWarnFindNothing = 8001;
constexpr int kErrFindPastEnd = 8002;
constexpr int kErrSetDir = 8003;
constexpr int kWarnMakeFile = 8021;
constexpr int kWarnDeleteFile = 8022;
constexpr int kWarnRenameFile = 8024;
constexpr int kWarnMoveFile = 8025;
constexpr int kWarnMakeDirectory = 8101;
constexpr int kWarnDeleteDirectory = 8102;
constexpr int kWarnExecute = 8103;
constexpr int kWarnFileInUse = 117;

// File maps: this many bytes, a signed 32-bit value at 0, the string's length (32 bits)
// at 4 and the string with its terminator from 8.
constexpr std::size_t kFilemapSize = 1024;
constexpr std::size_t kFilemapValueAt = 0;
constexpr std::size_t kFilemapLengthAt = 4;
constexpr std::size_t kFilemapTextAt = 8;
constexpr std::size_t kFilemapLongestText = 1000;

// The folder search: the listing taken when it started, and the entry it stands on.
struct FindState {
  bool active = false;  // a search exists
  int result = -1;      // 0: an entry is current; -1: none (the last one's data stays)
  std::vector<platform::sys::FolderEntry> entries;
  std::size_t at = 0;
};

struct FileSystemState {
  FindState find;
  int heldProcess = 0;  // the program ExecuteFile waits for
  std::map<std::string, std::unique_ptr<platform::sys::SharedMap>> maps;
};

FileSystemState& fileSystemState();
void startFileSystem();
void stopFileSystem();

// A program's name after the media folder look-up, for the commands that use it.
std::string resolvedName(const char* name);

}  // namespace vexlor::files
