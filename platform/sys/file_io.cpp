/*
 * Wraps POSIX descriptors in move-only File and Directory handles that close what they hold on
 * destruction. A move hands the descriptor over and leaves the source at -1, so exactly one object
 * closes it. The free functions open by path. Directory methods look up one name relative to the
 * held descriptor, with O_NOFOLLOW where a link must not be passed, and first reject names that
 * are not a single component. keepRegular closes any descriptor that is not a regular file and
 * clears its O_NONBLOCK, so callers can wrap a raw open result directly.
 */
#include "platform/sys/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vexlor::platform::sys {

namespace {

// Opened without blocking so that a pipe with no writer cannot hang the open; the file
// is kept only when it is a regular file, and then made blocking again.
int keepRegular(int fd) {
  // A failed open passes through as -1, which File treats as not open.
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // If F_GETFL fails, the descriptor is kept but stays non-blocking.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Rejects "", ".", "..", "a/b" and embedded NUL bytes; c_str() would cut "a\0b" short to "a", so
// such a name would reach a different entry.
bool singleComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

// ---- File -------------------------------------------------------------------------

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Without the self-check, close() would drop the descriptor before it is copied back.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::int64_t File::read(void* data, std::size_t count) {
  if (fd_ < 0) return -1;
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes came reports those bytes: with count 100, 40 read and then a
      // failure gives 40; -1 only when nothing was read.
      return done ? std::int64_t(done) : -1;
    }
    // End of file: the loop stops early and returns fewer than count.
    if (n == 0) break;
    done += std::size_t(n);
  }
  return std::int64_t(done);
}

bool File::write(const void* data, std::size_t count) {
  if (fd_ < 0) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A zero-byte write would otherwise repeat forever, so it counts as failure.
    if (n == 0) return false;
    done += std::size_t(n);
  }
  return true;
}

std::int64_t File::size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return std::int64_t(st.st_size);
}

File openForReading(const std::string& path) {
  return File(keepRegular(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
}

File createFile(const std::string& path, bool replace, bool* existed) {
  // With O_EXCL, open fails on any existing name, a dangling link included, instead of opening or
  // following it.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0666);
  // existed is true only for EEXIST, not for other open failures.
  if (existed) *existed = fd < 0 && errno == EEXIST;
  return File(fd);
}

bool makeDirectories(const std::string& path) {
  if (path.empty()) return false;
  // The search starts at 1 so "/a/b" tries "/a" and then "/a/b", never an empty path. mkdir
  // failures (EEXIST among them) are ignored; the final stat decides, and it follows links.
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    ::mkdir(path.substr(0, at).c_str(), 0777);
  ::mkdir(path.c_str(), 0777);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Directory --------------------------------------------------------------------

Directory::~Directory() {
  if (fd_ >= 0) ::close(fd_);
}

Directory::Directory(Directory&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Directory& Directory::operator=(Directory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Directory Directory::open(const std::string& path) {
  return Directory(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool Directory::list(std::vector<DirectoryEntry>& entries) const {
  entries.clear();
  if (fd_ < 0) return false;
  // fdopendir takes ownership and closedir closes the copy, which leaves fd_ open for the fstatat
  // calls and later use.
  const int copy = ::dup(fd_);
  if (copy < 0) return false;
  DIR* d = ::fdopendir(copy);
  if (!d) {
    ::close(copy);
    return false;
  }
  ::rewinddir(d);  // the copy shares its position with the handle
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry entry{name, DirectoryEntry::Kind::Other};
    struct stat st;
    // AT_SYMLINK_NOFOLLOW reports a link as Other. If the entry vanished after readdir, it also
    // stays Other.
    if (::fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISREG(st.st_mode)) entry.kind = DirectoryEntry::Kind::File;
      if (S_ISDIR(st.st_mode)) entry.kind = DirectoryEntry::Kind::Directory;
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  return true;
}

Directory Directory::child(const std::string& name, bool create) const {
  if (fd_ < 0 || !singleComponent(name)) return Directory();
  // The mkdirat result is ignored; openat with O_DIRECTORY|O_NOFOLLOW decides whether a folder is
  // there.
  if (create) ::mkdirat(fd_, name.c_str(), 0777);
  return Directory(
      ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

File Directory::openFile(const std::string& name) const {
  if (fd_ < 0 || !singleComponent(name)) return File();
  return File(keepRegular(
      ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)));
}

File Directory::createFile(const std::string& name) const {
  if (fd_ < 0 || !singleComponent(name)) return File();
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a FIFO of that name from
  // blocking; keepRegular then drops anything that is not regular.
  return File(keepRegular(::openat(fd_, name.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                   0666)));
}

bool Directory::remove(const std::string& name, bool folder) const {
  if (fd_ < 0 || !singleComponent(name)) return false;
  // AT_REMOVEDIR removes only an empty folder; without it, unlinkat refuses folders.
  return ::unlinkat(fd_, name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

}  // namespace vexlor::platform::sys
