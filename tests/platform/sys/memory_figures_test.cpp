// Memory figures against what the kernel reports, and the rounding to megabytes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/sys/memory_figures.h"

namespace vexlor::platform::sys {
namespace {

std::uint64_t meminfo(const std::string& field) {
  std::ifstream in("/proc/meminfo");
  std::string name;
  std::uint64_t kib = 0;
  std::string unit;
  while (in >> name >> kib >> unit)
    if (name == field + ":") return kib * 1024;
  return 0;
}

TEST(MemoryFigures, MegabytesRoundUp) {
  constexpr std::uint64_t kMb = 1024 * 1024;
  EXPECT_EQ(megabytesRoundedUp(0), 0u);
  EXPECT_EQ(megabytesRoundedUp(1), 1u);
  EXPECT_EQ(megabytesRoundedUp(kMb), 1u);
  EXPECT_EQ(megabytesRoundedUp(kMb + 1), 2u);
  EXPECT_EQ(megabytesRoundedUp(511 * kMb + kMb / 2), 512u);
  EXPECT_EQ(megabytesRoundedUp(64ull * 1024 * kMb), 65536u);  // beyond 4 GiB, whole
}

TEST(MemoryFigures, AsTheKernelReportsThem) {
  const std::uint64_t total = totalPhysicalBytes();
  // MemTotal leaves out what the kernel keeps for itself at boot.
  EXPECT_GE(total, meminfo("MemTotal"));
  EXPECT_LT(total, meminfo("MemTotal") * 2);
  const std::uint64_t available = availablePhysicalBytes();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total);
  // MemAvailable moves while other programs run; read around ours.
  EXPECT_NEAR(double(available), double(meminfo("MemAvailable")), double(total) * 0.05);
}

}  // namespace
}  // namespace vexlor::platform::sys
