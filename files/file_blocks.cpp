// File blocks and folder blocks.
//
// Folder blocks come from files, which may come from anywhere: every path a block names
// is checked before anything of the block is written, and extraction walks the target
// folder by handle, one component at a time, never through a symbolic link.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_module.h"
#include "vexlor/files.h"

namespace vexlor {

using namespace files;
namespace sys = platform::sys;

namespace {

// Claimed sizes are not trusted: data is taken a chunk at a time as it arrives, so a
// block that claims 4 GiB and holds ten bytes costs ten bytes.
constexpr std::size_t kChunk = 1 << 20;

enum class Got { All, Short, Failed };

Got readUpTo(FileSlot& slot, std::uint64_t count, std::vector<unsigned char>& out) {
  out.clear();
  while (out.size() < count) {
    const std::size_t at = out.size();
    const std::size_t want = std::size_t(std::min<std::uint64_t>(count - at, kChunk));
    out.resize(at + want);
    const std::int64_t n = readSome(slot, out.data() + at, want);
    if (n < 0) {
      out.resize(at);
      RaiseWarning(kErrRead);
      return Got::Failed;
    }
    out.resize(at + std::size_t(n));
    if (std::size_t(n) < want) {
      slot.endOfFile = true;
      return Got::Short;
    }
  }
  return Got::All;
}

// A file block's contents: its size, then as much of its data as the stream holds.
// False when not even the size came.
bool readFileBlockData(FileSlot& slot, std::vector<unsigned char>& data, Got& got) {
  std::uint32_t size = 0;
  if (!readExactly(slot, &size, 4, Report::Warning)) {
    got = Got::Short;
    return false;
  }
  got = readUpTo(slot, size, data);
  return true;
}

bool readWhole(sys::File& file, std::vector<unsigned char>& out) {
  const std::int64_t size = file.size();
  if (size < 0 || size > std::int64_t(UINT32_MAX)) return false;  // a block holds 32-bit sizes
  out.resize(std::size_t(size));
  const std::int64_t n = file.read(out.data(), out.size());
  if (n < 0) return false;
  out.resize(std::size_t(n));  // a file that shrank meanwhile gives what it still has
  return true;
}

bool writeFileBlock(FileSlot& slot, const std::vector<unsigned char>& data) {
  const std::uint32_t size = std::uint32_t(data.size());
  return writeAll(slot, &size, 4, Report::Warning) &&
         writeAll(slot, data.data(), data.size(), Report::Warning);
}

// The folder part of a local path, up to its last slash (empty when there is none).
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// ---- Writing a folder -----------------------------------------------------------------

struct StoredFile {
  std::vector<std::string> parts;  // folders below the root, then the file's own name
};

// Files below dir in listing order, each folder's files as they are met. Links and other
// special entries are passed over, so the walk never leaves the folder nor loops; files
// that cannot be opened are left out so that the count written first stays true.
void collectFiles(const sys::Directory& dir, std::vector<std::string>& prefix,
                  std::vector<StoredFile>& out) {
  std::vector<sys::DirectoryEntry> entries;
  if (!dir.list(entries)) return;
  for (const sys::DirectoryEntry& e : entries) {
    if (e.kind == sys::DirectoryEntry::Kind::Directory) {
      sys::Directory sub = dir.child(e.name, false);
      if (!sub.isOpen()) continue;
      prefix.push_back(e.name);
      collectFiles(sub, prefix, out);
      prefix.pop_back();
    } else if (e.kind == sys::DirectoryEntry::Kind::File) {
      if (!dir.openFile(e.name).isOpen()) continue;
      StoredFile f{prefix};
      f.parts.push_back(e.name);
      out.push_back(std::move(f));
    }
  }
}

// The folder holding a stored or extracted file, reached from root one component at a
// time (create makes the missing ones): root itself, or holder. Null when a component is
// missing, a link, or not a folder.
const sys::Directory* folderBelow(const sys::Directory& root,
                                  const std::vector<std::string>& parts, bool create,
                                  sys::Directory& holder) {
  const sys::Directory* at = &root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    sys::Directory next = at->child(parts[i], create);
    if (!next.isOpen()) return nullptr;
    holder = std::move(next);
    at = &holder;
  }
  return at;
}

// ---- Reading a folder -----------------------------------------------------------------

// The components of a stored path, or false when it would leave the folder it is
// extracted into: a ".." component, a leading separator (an absolute path) or a drive
// letter. Windows separates with "\" and also accepts "/", so both split here.
bool storedPathParts(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return false;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return false;
  std::string part;
  auto finish = [&]() {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!finish()) return false;
    } else {
      part += c;
    }
  }
  return finish();
}

struct Extracted {
  std::vector<std::string> parts;
  std::vector<unsigned char> data;
};

}  // namespace

void WriteFileBlock(int slot, const char* file) {
  FileSlot* s = openSlot(slot, Report::Warning);
  if (!s || !file) return;
  sys::File in = sys::openForReading(localPath(file));
  std::vector<unsigned char> data;
  if (!in.isOpen() || !readWhole(in, data)) return;
  writeFileBlock(*s, data);
}

void ReadFileBlock(int slot, const char* file) {
  if (slot < 1 || slot > kSlots || !state().slots[slot].file.isOpen()) {
    RaiseWarning(kErrSlotNumber);
    return;
  }
  FileSlot& s = state().slots[slot];
  const std::string path = localPath(file);
  const std::string folder = folderOf(path);
  if (!folder.empty()) sys::makeDirectories(folder);
  std::vector<unsigned char> data;
  Got got;
  if (!readFileBlockData(s, data, got)) return;
  sys::File out = sys::createFile(path, true);
  if (out.isOpen() && !out.write(data.data(), data.size())) RaiseWarning(kErrWrite);
}

void WriteDirBlock(int slot, const char* folder) {
  if (slot < 1 || slot > kSlots || !state().slots[slot].file.isOpen()) {
    RaiseWarning(kErrSlotNumber);
    return;
  }
  FileSlot& s = state().slots[slot];
  const std::string path = localPath(folder);
  const sys::Directory root = sys::Directory::open(path.empty() ? "." : path);
  std::vector<StoredFile> stored;
  std::vector<std::string> prefix;
  if (root.isOpen()) collectFiles(root, prefix, stored);

  const std::uint32_t count = std::uint32_t(stored.size());
  if (!writeAll(s, &count, 4, Report::Warning)) return;
  for (const StoredFile& f : stored) {
    std::string name;
    for (const std::string& part : f.parts) {
      if (!name.empty()) name += '\\';
      name += part;
    }
    const std::uint32_t nameLength = std::uint32_t(name.size() + 1);
    // A file that went away or changed since the walk is stored empty: the count is
    // already written, and every entry it promises must follow.
    std::vector<unsigned char> data;
    sys::Directory holder;
    const sys::Directory* dir = folderBelow(root, f.parts, false, holder);
    sys::File in = dir ? dir->openFile(f.parts.back()) : sys::File();
    if (!in.isOpen() || !readWhole(in, data)) data.clear();
    if (!writeAll(s, &nameLength, 4, Report::Warning) ||
        !writeAll(s, name.c_str(), name.size() + 1, Report::Warning) || !writeFileBlock(s, data))
      return;
  }
}

void ReadDirBlock(int slot, const char* folder) {
  FileSlot* s = openSlot(slot, Report::Warning);
  if (!s) return;

  // The whole block is read before anything is written, so that a block with one bad
  // path is refused whole and the slot still ends up just past it.
  std::uint32_t count = 0;
  if (!readExactly(*s, &count, 4, Report::Warning)) return;
  std::vector<Extracted> files;
  bool refused = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t nameLength = 0;
    if (!readExactly(*s, &nameLength, 4, Report::Warning)) break;
    if (nameLength == 0) continue;
    std::vector<unsigned char> nameBytes;
    if (readUpTo(*s, nameLength, nameBytes) != Got::All) break;
    const std::string name(reinterpret_cast<const char*>(nameBytes.data()),
                           strnlen(reinterpret_cast<const char*>(nameBytes.data()), nameBytes.size()));
    Extracted e;
    if (!storedPathParts(name, e.parts)) refused = true;
    Got got;
    if (!readFileBlockData(*s, e.data, got)) break;
    if (!e.parts.empty()) files.push_back(std::move(e));
    if (got != Got::All) break;
  }
  if (refused) {
    RaiseWarning(kErrRead);
    return;
  }

  const std::string target = localPath(folder);
  if (!target.empty()) sys::makeDirectories(target);
  const sys::Directory root = sys::Directory::open(target.empty() ? "." : target);
  if (!root.isOpen()) return;
  for (const Extracted& e : files) {
    sys::Directory holder;
    const sys::Directory* dir = folderBelow(root, e.parts, true, holder);
    if (!dir) continue;
    sys::File out = dir->createFile(e.parts.back());
    if (out.isOpen() && !out.write(e.data.data(), e.data.size())) RaiseWarning(kErrWrite);
  }
}

}  // namespace vexlor
