#include "platform/sys/shared_map.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vexlor::platform::sys {

namespace {
// POSIX shared-memory names are one path component starting with a slash.
std::string posixName(const std::string& name) {
  std::string out = "/";
  for (char c : name) out += (c == '/' || c == '\\') ? '_' : c;
  return out;
}

// Whether the name still refers to the object fd holds: a user that closed last may
// have removed the name while we waited for our lock.
bool nameStillHolds(const std::string& n, int fd) {
  struct stat ours, named;
  if (::fstat(fd, &ours) != 0) return false;
  const int check = ::shm_open(n.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (check < 0) return false;
  const bool same = ::fstat(check, &named) == 0 && named.st_dev == ours.st_dev &&
                    named.st_ino == ours.st_ino;
  ::close(check);
  return same;
}
}  // namespace

SharedMap::~SharedMap() { close(); }

bool SharedMap::create(const std::string& name, std::size_t size) {
  close();
  if (size == 0) return false;
  const std::string n = posixName(name);
  int fd = ::shm_open(n.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 ||
      (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    ::close(fd);
    return false;
  }
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return false;
  name_ = n;
  data_ = p;
  size_ = size;
  return true;
}

bool SharedMap::open(const std::string& name) {
  close();
  const std::string n = posixName(name);
  int fd = ::shm_open(n.c_str(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return false;
  }
  void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE,
                   MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return false;
  name_ = n;
  data_ = p;
  size_ = static_cast<std::size_t>(st.st_size);
  return true;
}

bool SharedMap::share(const std::string& name, std::size_t size) {
  close();
  if (size == 0) return false;
  const std::string n = posixName(name);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    fd = ::shm_open(n.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    int locked;
    do locked = ::flock(fd, LOCK_SH);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      ::close(fd);
      return false;
    }
    if (!nameStillHolds(n, fd)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 ||
      (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
    ::close(fd);
    return false;
  }
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  name_ = n;
  data_ = p;
  size_ = size;
  sharedFd_ = fd;
  return true;
}

void SharedMap::close(bool unlinkName) {
  if (data_) ::munmap(data_, size_);
  if (sharedFd_ >= 0) {
    // The exclusive lock comes only when no other user holds its shared one. The name
    // goes before the descriptor closes, so a newcomer waiting on the lock finds it gone
    // and makes a fresh map.
    unlinkName = ::flock(sharedFd_, LOCK_EX | LOCK_NB) == 0;
    if (unlinkName && !name_.empty()) ::shm_unlink(name_.c_str());
    ::close(sharedFd_);
    sharedFd_ = -1;
  } else if (unlinkName && !name_.empty()) {
    ::shm_unlink(name_.c_str());
  }
  data_ = nullptr;
  size_ = 0;
  name_.clear();
}

}  // namespace vexlor::platform::sys
