/*
 * Lists a folder by opening it, reading names through a duplicated descriptor, and filling each
 * entry with describe via statx relative to the folder's descriptor. Entries that cannot be
 * described are dropped, and the rest are sorted with before. The remaining functions wrap getcwd,
 * chdir, and reading the /proc/self/exe link.
 */
#include "platform/sys/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vexlor::platform::sys {

namespace {

unsigned char folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Only ASCII A to Z are folded; bytes 128 and above compare unchanged.
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

int rank(const std::string& name) {
  if (name == ".") return 0;
  if (name == "..") return 1;
  return 2;
}

bool before(const std::string& a, const std::string& b) {
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = folded(a[i]), cb = folded(b[i]);
    if (ca != cb) return ca < cb;
  }
  // With equal folded prefixes the shorter name goes first, so "abc" precedes "ABCD". Same-length
  // names equal but for case fall back to bytes, so "B" (66) precedes "b" (98). This keeps the
  // order strict and total.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The details of one entry. A link is described by what it points at, as a folder search
// shows it; a link to nothing is described by the link itself.
bool describe(int folder, const char* name, FolderEntry& e) {
  struct statx sx;
  const unsigned want = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
  // The first call follows a link; only when that fails (a dangling link) is the link itself
  // described.
  if (::statx(folder, name, 0, want, &sx) != 0 &&
      ::statx(folder, name, AT_SYMLINK_NOFOLLOW, want, &sx) != 0)
    return false;
  e.directory = S_ISDIR(sx.stx_mode);
  e.size = e.directory ? 0 : static_cast<std::int64_t>(sx.stx_size);
  e.modified = sx.stx_mtime.tv_sec;
  // STATX_BTIME is set in the mask only when the file system returned a birth time.
  e.birthKnown = (sx.stx_mask & STATX_BTIME) != 0;
  e.created = e.birthKnown ? sx.stx_btime.tv_sec : e.modified;
  return true;
}

}  // namespace

bool listFolder(const std::string& path, std::vector<FolderEntry>& out) {
  out.clear();
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // closedir closes the copy, while fd must stay open for the statx calls made during reading.
  const int copy = ::dup(fd);
  DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) ::close(copy);
    ::close(fd);
    return false;
  }
  while (dirent* entry = ::readdir(d)) {
    FolderEntry e;
    e.name = entry->d_name;
    // An entry removed while we read is left out rather than shown without details.
    if (describe(fd, entry->d_name, e)) out.push_back(std::move(e));
  }
  ::closedir(d);
  ::close(fd);
  std::sort(out.begin(), out.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return before(a.name, b.name); });
  return true;
}

bool currentFolder(std::string& out) {
  std::string buffer(4096, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      out = buffer.c_str();
      return true;
    }
    // The buffer doubles from 4096 while getcwd reports ERANGE; the largest attempt is 2 MiB,
    // after which the call gives up.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool changeFolder(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

std::string programPath() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither terminates nor reports truncation, so a result filling the whole buffer is
  // treated as possibly cut and rejected.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

}  // namespace vexlor::platform::sys
