#include "platform/sys/memory_figures.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vexlor::platform::sys {

std::uint64_t totalPhysicalBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 0;
  return std::uint64_t(pages) * std::uint64_t(size);
}

std::uint64_t availablePhysicalBytes() {
  // The kernel's own estimate (MemAvailable) counts the caches it can drop; the free
  // pages alone would make a machine that has read many files look full.
  if (std::FILE* f = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(f);
    if (found) return std::uint64_t(kib) * 1024;
  }
  struct sysinfo info;
  if (::sysinfo(&info) != 0) return 0;
  return (std::uint64_t(info.freeram) + std::uint64_t(info.bufferram)) * info.mem_unit;
}

std::uint64_t megabytesRoundedUp(std::uint64_t bytes) {
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  return bytes / kMegabyte + (bytes % kMegabyte != 0 ? 1 : 0);
}

}  // namespace vexlor::platform::sys
