// File maps: the block's layout as another process finds it, a second process reading
// and writing, and the block's life ending with its last user.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "tests/files/filesystem_fixture.h"
#include "tests/support/child_process.h"

namespace vexlor::testing {
namespace {

using FileMaps = FileSystemTest;

const char* const kPeer = VEXLOR_FILES_PEER;
constexpr int kTimeoutMs = 20000;

std::string mapName(const char* what) {
  return std::string("vexlor_test_") + what + "_" + std::to_string(::getpid());
}

bool objectExists(const std::string& name) {
  const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// The block as any process on the machine sees it.
class RawBlock {
 public:
  explicit RawBlock(const std::string& name) {
    const int fd = ::shm_open(("/" + name).c_str(), O_RDWR, 0);
    if (fd < 0) return;
    void* p = ::mmap(nullptr, 1024, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p != MAP_FAILED) bytes_ = static_cast<unsigned char*>(p);
  }
  ~RawBlock() {
    if (bytes_) ::munmap(bytes_, 1024);
  }
  unsigned char* bytes() const { return bytes_; }
  std::int32_t at(std::size_t offset) const {
    std::int32_t v;
    std::memcpy(&v, bytes_ + offset, 4);
    return v;
  }

 private:
  unsigned char* bytes_ = nullptr;
};

TEST_F(FileMaps, ValueAndStringLieAtTheirOffsets) {
  const std::string name = mapName("layout");
  EXPECT_EQ(FilemapValue(name.c_str()), 0);  // a new block is zero
  EXPECT_EQ(take(FilemapString(nullptr, name.c_str())), "");

  WriteFilemapValue(name.c_str(), -123456);
  WriteFilemapString(name.c_str(), "hello");
  RawBlock raw(name);
  ASSERT_NE(raw.bytes(), nullptr);
  EXPECT_EQ(raw.at(0), -123456);
  EXPECT_EQ(raw.at(4), 5);
  EXPECT_EQ(std::memcmp(raw.bytes() + 8, "hello", 6), 0);

  const std::string longest(1000, 'L');
  WriteFilemapString(name.c_str(), longest.c_str());
  EXPECT_EQ(take(FilemapString(nullptr, name.c_str())), longest);
  EXPECT_EQ(raw.at(4), 1000);
  WriteFilemapString(name.c_str(), std::string(1001, 'X').c_str());  // too long: unchanged
  WriteFilemapString(name.c_str(), nullptr);
  EXPECT_EQ(take(FilemapString(nullptr, name.c_str())), longest);
  EXPECT_EQ(FilemapValue(name.c_str()), -123456);

  // Another process may leave a string without its end, even in a block it made larger
  // than ours: the end of the block we share is the limit.
  const std::string big = mapName("unended");
  const int fd = ::shm_open(("/" + big).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  const std::string filler(3 * 4096, 'x');
  ASSERT_EQ(::write(fd, filler.data(), filler.size()), ssize_t(filler.size()));
  ::close(fd);
  EXPECT_EQ(take(FilemapString(nullptr, big.c_str())), std::string(1016, 'x'));

  // Names are not paths: a slash cannot reach beyond the shared-memory folder.
  WriteFilemapValue("../vexlor_escape", 1);
  EXPECT_FALSE(fs::exists("/dev/vexlor_escape"));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileMaps, AnotherProcessReadsAndWritesTheBlock) {
  const std::string name = mapName("peer");
  WriteFilemapValue(name.c_str(), 77);
  WriteFilemapString(name.c_str(), "from the test");

  ChildProcess reader;
  ASSERT_TRUE(reader.start({kPeer, "map-read", name}));
  ASSERT_TRUE(reader.wait(kTimeoutMs));
  EXPECT_EQ(reader.output(), "77\nfrom the test\n");

  // The writer ends before we read: we still use the block, so it stays.
  ChildProcess writer;
  ASSERT_TRUE(writer.start({kPeer, "map-write", name, "-5", "from the peer"}));
  ASSERT_TRUE(writer.wait(kTimeoutMs));
  EXPECT_EQ(writer.exitCode(), 0);
  EXPECT_EQ(FilemapValue(name.c_str()), -5);
  EXPECT_EQ(take(FilemapString(nullptr, name.c_str())), "from the peer");
}

TEST_F(FileMaps, TheLastUserToGoRemovesTheBlock) {
  // The peer was the block's only user: it leaves nothing behind.
  const std::string alone = mapName("alone");
  ChildProcess writer;
  ASSERT_TRUE(writer.start({kPeer, "map-write", alone, "9", "gone"}));
  ASSERT_TRUE(writer.wait(kTimeoutMs));
  EXPECT_FALSE(objectExists(alone));

  // A user killed outright stops counting: when we go, the block goes.
  const std::string shared = mapName("shared");
  ChildProcess holder;
  ASSERT_TRUE(holder.start({kPeer, "map-hold", shared}));
  ASSERT_TRUE(holder.waitForOutput("holding", kTimeoutMs));
  WriteFilemapValue(shared.c_str(), 4);
  EXPECT_TRUE(objectExists(shared));
  holder.kill();  // SIGKILL: no clean-up of its own
  stopModules();
  EXPECT_FALSE(objectExists(shared));

  // While another user remains, our going leaves the block.
  startModules();
  ChildProcess second;
  ASSERT_TRUE(second.start({kPeer, "map-hold", shared}));
  ASSERT_TRUE(second.waitForOutput("holding", kTimeoutMs));
  WriteFilemapValue(shared.c_str(), 5);
  stopModules();
  EXPECT_TRUE(objectExists(shared));
  startModules();
  EXPECT_EQ(FilemapValue(shared.c_str()), 5);
  second.kill();
  stopModules();
  EXPECT_FALSE(objectExists(shared));
  startModules();
}

}  // namespace
}  // namespace vexlor::testing
