// Whole files: make, delete, copy, rename and move, one byte read or written in place,
// existence and size.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_module.h"
#include "files/filesystem_module.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/paths.h"
#include "vexlor/filesystem.h"

namespace vexlor {

namespace files {

namespace sys = platform::sys;

namespace {

// The media folder, "\media\" and the name must fit where the resolver writes its answer.
constexpr std::size_t kResolveRoom = 800;

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Where a new name points. Names are matched without regard to case, so a new name
// that differs from the old one only in case finds the old file itself; then it means
// the new spelling, in the folder the old file is in.
std::string newPlace(const std::string& from, const char* newName) {
  const std::string to = localPath(newName);
  std::string raw = newName ? newName : "";
  for (char& c : raw)
    if (c == '\\') c = '/';
  const std::size_t slash = raw.rfind('/');
  const std::string last = slash == std::string::npos ? raw : raw.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return to;
  const std::size_t toSlash = to.rfind('/');
  const std::string spelled =
      (toSlash == std::string::npos ? std::string() : to.substr(0, toSlash + 1)) + last;
  if (spelled != to && sameFile(from, to)) return spelled;
  return to;
}

void place(const char* oldName, const char* newName, int failure) {
  const std::string from = localPath(oldName);
  const std::string to = newPlace(from, newName);
  if (from.empty() || to.empty()) {
    RaiseWarning(failure);
    return;
  }
  switch (sys::moveNoReplace(from, to)) {
    case sys::PlaceResult::Done:
      break;
    case sys::PlaceResult::TargetExists:
      RaiseWarning(kErrFileExists);
      break;
    case sys::PlaceResult::Failed:
      RaiseWarning(failure);
      break;
  }
}

}  // namespace

std::string resolvedName(const char* name) {
  const std::size_t length = name ? std::strlen(name) : 0;
  std::vector<char> buffer(length + kResolveRoom, '\0');
  if (length) std::memcpy(buffer.data(), name, length);
  const CoreData* core = state().core;
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(buffer.data(), unsigned(buffer.size()));
  return buffer.data();
}

}  // namespace files

using namespace files;

void MakeFile(const char* file) {
  const std::string path = localPath(file);
  if (path.empty() || !sys::createFile(path, true).isOpen()) RaiseWarning(kWarnMakeFile);
}

void DeleteFile(const char* file) {
  const std::string path = localPath(file);
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    RaiseWarning(kWarnDeleteFile);
    return;
  }
  if (::unlink(path.c_str()) != 0) RaiseWarning(errno == EBUSY ? kWarnFileInUse : kWarnDeleteFile);
}

void CopyFile(const char* source, const char* destination) {
  const CoreData* core = state().core;
  const std::string from = resolvedName(source);
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(from.c_str());
  if (!sys::fileReadable(from)) {
    RaiseWarning(kErrNoFile);
  } else {
    const std::string to = localPath(destination);
    if (to.empty() || sys::copyNoReplace(sys::translatePath(from), to) != sys::PlaceResult::Done)
      RaiseWarning(kErrFileExists);
  }
  if (core && core->RelockMediaFile) core->RelockMediaFile(from.c_str());
}

void RenameFile(const char* oldName, const char* newName) { place(oldName, newName, kWarnRenameFile); }

void MoveFile(const char* oldName, const char* newName) { place(oldName, newName, kWarnMoveFile); }

void WriteByteToFile(const char* file, int position, int value) {
  const std::string name = resolvedName(file);
  if (!sys::fileReadable(name)) {
    RaiseWarning(kErrNoFile);
    return;
  }
  // In place: a write that fails leaves every other byte as it was.
  sys::writeByteAt(sys::translatePath(name), position, static_cast<std::uint8_t>(value));
}

int ReadByteFromFile(const char* file, int position) {
  const std::string name = resolvedName(file);
  if (!sys::fileReadable(name)) {
    RaiseWarning(kErrNoFile);
    return 0;
  }
  std::uint8_t value = 0;
  if (!sys::readByteAt(sys::translatePath(name), position, value)) return 0;
  return static_cast<std::int8_t>(value);
}

int FileExist(const char* file) { return sys::fileReadable(resolvedName(file)) ? 1 : 0; }

int FileSize(const char* file) {
  const sys::File f = sys::openForReading(sys::translatePath(resolvedName(file)));
  const std::int64_t size = f.isOpen() ? f.size() : 0;
  if (size < 0) return 0;
  return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

}  // namespace vexlor
