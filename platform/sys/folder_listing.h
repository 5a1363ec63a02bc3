// Folders as programs written for the engine see them: the current folder, listings in a
// fixed order with the details a directory search gives, and where the program lives.
// Paths are local (already translated) paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::platform::sys {

struct FolderEntry {
  std::string name;
  bool directory = false;      // a folder, or a symbolic link to one
  std::int64_t size = 0;       // bytes (0 for folders)
  std::int64_t modified = 0;   // last write, seconds since 1970 (UTC)
  std::int64_t created = 0;    // birth time where the file system keeps one, else `modified`
  bool birthKnown = false;
};

// The entries of a folder: "." and ".." first, then every other name ordered without
// regard to letter case (names equal but for case by their bytes), so a listing comes out
// the same on every machine and file system. False when the folder cannot be read.
bool listFolder(const std::string& path, std::vector<FolderEntry>& out);

bool currentFolder(std::string& out);
bool changeFolder(const std::string& path);

// The full path of the running program's file; empty when it cannot be had.
std::string programPath();

}  // namespace vexlor::platform::sys
