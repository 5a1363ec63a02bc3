#include "platform/sys/shared_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlor::platform::sys {

namespace {
// POSIX shared-memory names are one path component starting with a slash.
std::string posixName(const std::string& name) {
  std::string out = "/";
  for (char c : name) out += (c == '/' || c == '\\') ? '_' : c;
  return out;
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

void SharedMap::close(bool unlinkName) {
  if (data_) ::munmap(data_, size_);
  if (unlinkName && !name_.empty()) ::shm_unlink(name_.c_str());
  data_ = nullptr;
  size_ = 0;
  name_.clear();
}

}  // namespace vexlor::platform::sys
