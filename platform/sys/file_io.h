// Files and folders on local (already translated) paths: sequential reads and writes on
// an open file, creation that never replaces what appeared in the meantime, and folders
// held open by handle so that walking below one never passes through a symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::platform::sys {

class Directory;

// An open file, closed with the object.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  void close();

  // Reads up to count bytes, going on after partial reads until count bytes came or the
  // file ended. The bytes read (0 at the end), or -1 when the read failed.
  std::int64_t read(void* data, std::size_t count);
  // Writes all count bytes; false when they could not all be written.
  bool write(const void* data, std::size_t count);
  // Size in bytes, -1 when it cannot be had.
  std::int64_t size() const;

 private:
  friend class Directory;
  friend File openForReading(const std::string& path);
  friend File createFile(const std::string& path, bool replace, bool* existed);
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// An existing regular file opened for reading (links in the path are followed: the
// caller named it). Other kinds of file (folders, pipes, devices) are not opened.
File openForReading(const std::string& path);

// Creates a file for writing. replace false: fails when anything already has that name
// (existed is then set), even if it appeared after the caller last looked. replace true:
// an existing file is emptied and reused.
File createFile(const std::string& path, bool replace, bool* existed = nullptr);

// Makes every missing folder of path in turn; true when path is then a folder.
bool makeDirectories(const std::string& path);

struct DirectoryEntry {
  enum class Kind { File, Directory, Other };  // Other: links, pipes, devices, sockets
  std::string name;
  Kind kind;
};

// A folder held open. Names below it are looked up from the handle, one component at a
// time, and a symbolic link is never followed, so nothing reached through it lies outside.
class Directory {
 public:
  Directory() = default;
  ~Directory();
  Directory(Directory&& other) noexcept;
  Directory& operator=(Directory&& other) noexcept;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // The folder at path (links in the path are followed: the caller named it).
  static Directory open(const std::string& path);

  bool isOpen() const { return fd_ >= 0; }

  // Entries in the file system's listing order, without "." and "..".
  bool list(std::vector<DirectoryEntry>& entries) const;

  // A folder directly inside this one, made first when create is set and it is missing.
  // Not open when the name is a link, is not a folder, or is not a single component.
  Directory child(const std::string& name, bool create) const;

  // A regular file directly inside this one, for reading. Not open for links and
  // anything that is not a regular file.
  File openFile(const std::string& name) const;

  // A file directly inside this one, created or emptied for writing; never a link.
  File createFile(const std::string& name) const;

  // Removes a name directly inside this one: an empty folder when folder is set, else
  // anything but a folder (a link goes, never what it points at).
  bool remove(const std::string& name, bool folder) const;

 private:
  explicit Directory(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace vexlor::platform::sys
