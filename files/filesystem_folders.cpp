// The current folder, the folder search, the listings and the result lists, folders, and
// where the program lives.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <string>

#include "core/result_list.h"
#include "files/file_module.h"
#include "files/filesystem_module.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/paths.h"
#include "vexlor/filesystem.h"

namespace vexlor {

namespace files {

namespace sys = platform::sys;

namespace {

constexpr int kErrNoMemory = 101;
constexpr unsigned kDriveTextWidth = 255;
// WindowsDir always returns this fixed folder.
constexpr const char* kWindowsFolder = "/usr/share";

CoreData* core() { return state().core; }

// Prints nothing when the core or its PrintText entry is missing.
void printLine(const std::string& text) {
  const CoreData* c = core();
  if (c && c->PrintText) c->PrintText(text.c_str(), true);
}

// After this, currentEntry is null, so GetFileName gives "" and GetFileType gives -1.
void endSearch() { fileSystemState().find = FindState{}; }

// Null when no search is active or the index has run past the snapshot.
const sys::FolderEntry* currentEntry() {
  const FindState& f = fileSystemState().find;
  if (!f.active || f.at >= f.entries.size()) return nullptr;
  return &f.entries[f.at];
}

// The buffer has room for ctime_r's 26-byte answer. A failed conversion gives an empty string.
std::string formatTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  char buffer[64] = {};
  if (!::ctime_r(&t, buffer)) return {};
  return std::string(buffer).substr(0, 24);  // drops the line break ctime ends with
}

char* entryTime(char* oldString, bool created) {
  const sys::FolderEntry* e = currentEntry();
  if (!e) return giveString(oldString, "");
  return giveString(oldString, formatTime(created ? e->created : e->modified));
}

}  // namespace

FileSystemState& fileSystemState() {
  static FileSystemState s;
  return s;
}

void startFileSystem() { stopFileSystem(); }

void stopFileSystem() {
  FileSystemState& s = fileSystemState();
  s.find = FindState{};
  s.heldProcess = 0;
  s.maps.clear();  // each map removes its name when this process was its last user
}

}  // namespace files

using namespace files;

void SetDir(const char* path) {
  if (!path || !sys::changeFolder(sys::translatePath(path))) RaiseRuntimeError(kErrSetDir);
}

char* GetDir(char* oldString) {
  std::string folder;
  sys::currentFolder(folder);
  return giveString(oldString, folder);
}

void Dir() {
  std::string folder;
  sys::currentFolder(folder);
  printLine(folder + ":");
  std::vector<sys::FolderEntry> entries;
  sys::listFolder(".", entries);
  // Folders are printed with a "<dir>" prefix. Any folder search in progress is ended afterwards.
  for (const sys::FolderEntry& e : entries) printLine(e.directory ? "<dir>" + e.name : e.name);
  endSearch();
}

void DriveList() { printLine("C:"); }

// The state is reset first, so a failed or empty listing leaves no active search. The listing is a
// snapshot, so later changes to the folder are not seen.
void FindFirst() {
  FindState& f = fileSystemState().find;
  f = FindState{};
  std::vector<sys::FolderEntry> entries;
  if (!sys::listFolder(".", entries) || entries.empty()) {
    RaiseWarning(kWarnFindNothing);
    return;
  }
  f.active = true;
  f.result = 0;
  f.entries = std::move(entries);
  f.at = 0;
}

// With 3 entries, calls move at from 0 to 1 to 2. The next call only sets result to -1, and a
// further call raises kErrFindPastEnd. Without an active search it does nothing.
void FindNext() {
  FindState& f = fileSystemState().find;
  if (!f.active) return;
  if (f.result == -1) {
    RaiseRuntimeError(kErrFindPastEnd);
    return;
  }
  if (f.at + 1 < f.entries.size())
    ++f.at;
  else
    f.result = -1;
}

char* GetFileName(char* oldString) {
  const sys::FolderEntry* e = currentEntry();
  return giveString(oldString, e ? e->name : "");
}

// Returns -1 once the search is past its end, even though GetFileName still returns the last name.
// Otherwise it gives 1 for a folder and 0 for a file.
int GetFileType() {
  const FindState& f = fileSystemState().find;
  const sys::FolderEntry* e = currentEntry();
  if (!e || f.result == -1) return -1;
  return e->directory ? 1 : 0;
}

char* GetFileDate(char* oldString) { return entryTime(oldString, false); }
char* GetFileCreation(char* oldString) { return entryTime(oldString, true); }

// Every text gets width longest + 1, the longest name plus its terminator. For example, names "a"
// and "readme" give 7. values[0] marks folders with 1. The flags and count are set only after
// every item is filled, so a failure part-way leaves them as they were.
void ListFiles() {
  CoreData* c = core();
  if (!c) return;
  std::vector<sys::FolderEntry> entries;
  sys::listFolder(".", entries);
  std::size_t longest = 0;
  for (const sys::FolderEntry& e : entries) longest = std::max(longest, e.name.size());
  ResultListData& list = c->ResultList;
  const int count = int(std::min<std::size_t>(entries.size(), INT_MAX));
  if (!reserveResults(*c, count)) {
    RaiseRuntimeError(kErrNoMemory);
    return;
  }
  for (int i = 0; i < count; ++i) {
    ResultItem& item = list.items[i];
    if (!setResultText(*c, item, entries[std::size_t(i)].name.c_str(), unsigned(longest + 1))) {
      RaiseRuntimeError(kErrNoMemory);
      return;
    }
    item.values[0] = entries[std::size_t(i)].directory ? 1 : 0;
    item.values[1] = item.values[2] = item.values[3] = 0;
  }
  list.filled = true;
  list.hasValues = true;
  list.hasStrings = true;
  list.count = count;
}

// Two fixed drive names with no values, each stored at width kDriveTextWidth.
void ListDrives() {
  CoreData* c = core();
  if (!c) return;
  const char* drives[] = {"a:\\", "c:\\"};
  const int count = int(std::size(drives));
  ResultListData& list = c->ResultList;
  if (!reserveResults(*c, count)) {
    RaiseRuntimeError(kErrNoMemory);
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (!setResultText(*c, list.items[i], drives[i], kDriveTextWidth)) {
      RaiseRuntimeError(kErrNoMemory);
      return;
    }
  }
  list.filled = true;
  list.hasStrings = true;
  list.hasValues = false;
  list.count = count;
}

// 0777 is further narrowed by the process umask.
void MakeDirectory(const char* path) {
  const std::string local = localPath(path);
  if (local.empty() || ::mkdir(local.c_str(), 0777) != 0) RaiseWarning(kWarnMakeDirectory);
}

// A folder deleteTree could only partly remove still counts as done. Only NotAFolder warns.
void DeleteDirectory(const char* path) {
  const std::string local = localPath(path);
  struct stat st;
  if (local.empty() || ::lstat(local.c_str(), &st) != 0) {
    RaiseWarning(kWarnDeleteDirectory);
    return;
  }
  // What stays behind (in use, no permission) is not reported.
  if (sys::deleteTree(local) == sys::TreeResult::NotAFolder) RaiseWarning(kWarnDeleteDirectory);
}

// stat follows symbolic links, so a link whose target is missing gives 0.
int PathExist(const char* path) {
  const std::string local = localPath(path);
  struct stat st;
  return !local.empty() && ::stat(local.c_str(), &st) == 0 ? 1 : 0;
}

char* AppName(char* oldString) { return giveString(oldString, sys::programPath()); }

char* WindowsDir(char* oldString) { return giveString(oldString, kWindowsFolder); }

}  // namespace vexlor
