#include "platform/sys/file_ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/sys/file_io.h"

namespace vexlor::platform::sys {

namespace {

bool nameExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A regular file opened for the given access, or -1. Opened without blocking so a pipe
// with no peer cannot hang us; anything but a regular file is refused.
int openRegular(const std::string& path, int access, struct stat& st) {
  const int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool copyBytes(int in, int out) {
  // The kernel copies within a file system (sharing blocks where it can); between file
  // systems, or where it cannot, we copy through a buffer.
  for (;;) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
    return false;
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// Moving where the file system cannot refuse an existing target for us: a hard link is
// made only under a free name, so a file still never replaces anything. A folder cannot
// be linked; it is renamed after a last look.
PlaceResult moveWithoutNoReplace(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return PlaceResult::Failed;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      if (::unlink(from.c_str()) == 0) return PlaceResult::Done;
      ::unlink(to.c_str());
      return PlaceResult::Failed;
    }
    if (errno == EEXIST) return PlaceResult::TargetExists;
  }
  if (nameExists(to)) return PlaceResult::TargetExists;
  return ::rename(from.c_str(), to.c_str()) == 0 ? PlaceResult::Done : PlaceResult::Failed;
}

void removeContents(const Directory& folder, bool& complete) {
  std::vector<DirectoryEntry> entries;
  if (!folder.list(entries)) {
    complete = false;
    return;
  }
  for (const DirectoryEntry& e : entries) {
    if (e.kind == DirectoryEntry::Kind::Directory) {
      // Opened without following links: if the entry became a link since it was listed,
      // it does not open, and removing it as a folder fails too.
      const Directory child = folder.child(e.name, false);
      if (child.isOpen()) removeContents(child, complete);
      if (!folder.remove(e.name, true)) complete = false;
    } else if (!folder.remove(e.name, false)) {
      complete = false;
    }
  }
}

// Splits path into its folder and last part; "." and ".." are resolved first, since they
// name folders by where they are rather than by a name in a parent.
bool splitLast(std::string path, std::string& parent, std::string& last) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!real) return false;
    path = real;
    std::free(real);
    slash = path.rfind('/');
    last = path.substr(slash + 1);
    if (last.empty()) return false;  // the root: never deleted
  }
  if (slash == std::string::npos)
    parent = ".";
  else
    parent = slash == 0 ? "/" : path.substr(0, slash);
  return true;
}

}  // namespace

PlaceResult moveNoReplace(const std::string& from, const std::string& to) {
  if (nameExists(to)) return PlaceResult::TargetExists;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return PlaceResult::Done;
  switch (errno) {
    case EEXIST:
      return PlaceResult::TargetExists;
    case EXDEV: {
      struct stat st;
      if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return PlaceResult::Failed;
      const PlaceResult copied = copyNoReplace(from, to);
      if (copied != PlaceResult::Done) return copied;
      if (::unlink(from.c_str()) == 0) return PlaceResult::Done;
      ::unlink(to.c_str());
      return PlaceResult::Failed;
    }
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
      return moveWithoutNoReplace(from, to);
    default:
      return PlaceResult::Failed;
  }
}

PlaceResult copyNoReplace(const std::string& from, const std::string& to) {
  struct stat st;
  Fd in(openRegular(from, O_RDONLY, st));
  if (in.get() < 0) return PlaceResult::Failed;
  // O_EXCL: an existing name, a link to nowhere included, is never written through.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0) return errno == EEXIST ? PlaceResult::TargetExists : PlaceResult::Failed;
  bool ok = copyBytes(in.get(), out.get());
  if (ok) {
    ::fchmod(out.get(), st.st_mode & 0777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
  }
  ok = ::close(out.release()) == 0 && ok;
  if (!ok) {
    ::unlink(to.c_str());
    return PlaceResult::Failed;
  }
  return PlaceResult::Done;
}

TreeResult deleteTree(const std::string& path) {
  std::string parentPath, last;
  if (!splitLast(path, parentPath, last)) return TreeResult::NotAFolder;
  const Directory parent = Directory::open(parentPath);
  const Directory top = parent.child(last, false);
  if (!top.isOpen()) {
    // A folder we may not read can still be removed when it is empty.
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return TreeResult::NotAFolder;
    return parent.remove(last, true) ? TreeResult::Deleted : TreeResult::Partly;
  }
  bool complete = true;
  removeContents(top, complete);
  if (!parent.remove(last, true)) complete = false;
  return complete ? TreeResult::Deleted : TreeResult::Partly;
}

bool readByteAt(const std::string& path, std::int64_t position, std::uint8_t& value) {
  struct stat st;
  Fd fd(openRegular(path, O_RDONLY, st));
  if (fd.get() < 0 || position < 0 || position >= st.st_size) return false;
  for (;;) {
    const ssize_t n = ::pread(fd.get(), &value, 1, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

bool writeByteAt(const std::string& path, std::int64_t position, std::uint8_t value) {
  struct stat st;
  Fd fd(openRegular(path, O_WRONLY, st));
  if (fd.get() < 0 || position < 0 || position >= st.st_size) return false;
  for (;;) {
    const ssize_t n = ::pwrite(fd.get(), &value, 1, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return false;
    return ::close(fd.release()) == 0;
  }
}

}  // namespace vexlor::platform::sys
