// Other programs: a real second program started by the commands, its arguments and
// folder as it saw them, waits, reaping and stopping.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/files/filesystem_fixture.h"
#include "tests/support/child_process.h"

namespace vexlor::testing {
namespace {

using Programs = FileSystemTest;
using Clock = std::chrono::steady_clock;

const char* const kPeer = VEXLOR_FILES_PEER;
constexpr int kTimeoutMs = 20000;

bool waitUntil(const std::function<bool()>& done, int timeoutMs = kTimeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The lines a peer recorded, once the file is there.
std::vector<std::string> recorded(const fs::path& file) {
  std::vector<std::string> lines;
  if (!waitUntil([&] { return fs::exists(file); })) return lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int recordedPid(const fs::path& file) {
  const auto lines = recorded(file);
  return lines.empty() ? 0 : std::atoi(lines[0].c_str());
}

// Reaped: not even a zombie is left.
bool gone(int pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

TEST_F(Programs, AProgramGetsItsArgumentsAndFolderWithoutAShell) {
  fs::create_directory("tools");
  const int pid = ExecuteExecutable(
      kPeer, "record out.txt \"two words\" a\\\"b ;touch pwned $(touch pwned2) \"\"", "tools");
  ASSERT_NE(pid, 0);
  const auto lines = recorded("tools/out.txt");
  EXPECT_EQ(lines, (std::vector<std::string>{std::to_string(pid), (dir / "tools").string(),
                                             "two words", "a\"b", ";touch", "pwned", "$(touch",
                                             "pwned2)", ""}));
  EXPECT_TRUE(waitUntil([&] { return ExecutableRunning(pid) == 0; }));
  EXPECT_TRUE(gone(pid));
  EXPECT_FALSE(fs::exists("tools/pwned") || fs::exists("pwned") || fs::exists("tools/pwned2"));

  // An absolute folder, and none (ours).
  ExecuteExecutable(kPeer, "record abs.txt", (dir / "tools").c_str());
  EXPECT_EQ(recorded("tools/abs.txt").at(1), (dir / "tools").string());
  ExecuteExecutable(kPeer, "record here.txt", "");
  EXPECT_EQ(recorded("here.txt").at(1), dir.string());

  // A relative program name is ours to find, not the child's folder's; "name.exe" finds
  // "name".
  fs::create_symlink(kPeer, "Peer");
  EXPECT_NE(ExecuteExecutable("peer.exe", "record exe.txt", "tools"), 0);
  EXPECT_EQ(recorded("tools/exe.txt").size(), 2u);

  writeFile("data.txt", "not a program");
  for (const auto& [file, folder] : {std::pair{"missing-program", ""}, {kPeer, "no-such-folder"},
                                     {"data.txt", ""}, {"", ""}})
    EXPECT_EQ(ExecuteExecutable(file, "record never.txt", folder), 0) << file << " in " << folder;
  EXPECT_EQ(takeError(), 0);
}

TEST_F(Programs, OnlyProgramsWeStartedAreStopped) {
  const int ours = ExecuteExecutable(kPeer, "wait ours.txt 60000", "");
  ASSERT_EQ(recordedPid("ours.txt"), ours);
  EXPECT_EQ(ExecutableRunning(ours), 1);

  ChildProcess stranger;
  ASSERT_TRUE(stranger.start({kPeer, "wait", (dir / "stranger.txt").string(), "60000"}));
  const int strangerPid = recordedPid("stranger.txt");
  ASSERT_NE(strangerPid, 0);
  StopExecutable(strangerPid);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(stranger.running());
  EXPECT_EQ(ExecutableRunning(strangerPid), 1);  // asking after any process is fine

  StopExecutable(ours);
  EXPECT_TRUE(waitUntil([&] { return ExecutableRunning(ours) == 0; }));
  EXPECT_TRUE(gone(ours));
  StopExecutable(ours);  // ended: nothing to do
  StopExecutable(0);
  EXPECT_EQ(ExecutableRunning(0), 0);

  stranger.kill();
  EXPECT_EQ(ExecutableRunning(strangerPid), 0);
  EXPECT_EQ(takeError(), 0);
}

int gPumps = 0;

TEST_F(Programs, ExecuteFileWaitsWithThePumpRunning) {
  gPumps = 0;
  GetCoreData()->PumpMessages = [] { return ++gPumps, 0; };
  ExecuteFile(kPeer, "wait waited.txt 300", "", 1);
  const int waited = recordedPid("waited.txt");
  EXPECT_EQ(ExecutableRunning(waited), 0);
  EXPECT_TRUE(gone(waited));
  EXPECT_GT(gPumps, 0);

  // Without waiting it returns at once; the program is ours to stop.
  auto start = Clock::now();
  ExecuteFile(kPeer, "wait nowait.txt 60000", "");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  const int running = recordedPid("nowait.txt");
  EXPECT_EQ(ExecutableRunning(running), 1);
  StopExecutable(running);
  EXPECT_TRUE(waitUntil([&] { return ExecutableRunning(running) == 0; }));

  // A program asked to quit stops waiting; the started one goes on.
  GetCoreData()->PumpMessages = [] { return 1; };
  start = Clock::now();
  ExecuteFile(kPeer, "wait quit.txt 60000", "", 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  const int left = recordedPid("quit.txt");
  EXPECT_EQ(ExecutableRunning(left), 1);
  StopExecutable(left);
  EXPECT_TRUE(waitUntil([&] { return ExecutableRunning(left) == 0; }));
  EXPECT_EQ(takeError(), 0);
}

// Documents and addresses go to the desktop's opener as one argument each, whatever
// they hold. The opener here is the peer under that name, first on PATH.
TEST_F(Programs, DocumentsOpenWithTheDesktopsProgram) {
  fs::create_directory("bin");
  fs::create_symlink(kPeer, "bin/xdg-open");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
  const fs::path record = dir / "opened.txt";
  ::setenv("VEXLOR_PEER_RECORD", record.c_str(), 1);
  struct Restore {
    std::string path;
    ~Restore() {
      ::setenv("PATH", path.c_str(), 1);
      ::unsetenv("VEXLOR_PEER_RECORD");
    }
  } restore{oldPath};

  writeFile("a b;$(touch pwned).txt", "doc");
  fs::create_directory("work");
  ExecuteFile("A B;$(touch pwned).TXT", "ignored", "work", 1);
  EXPECT_EQ(recorded(record), (std::vector<std::string>{recorded(record).at(0),
                                                        (dir / "work").string(),
                                                        (dir / "a b;$(touch pwned).txt").string()}));
  EXPECT_FALSE(fs::exists("pwned") || fs::exists("work/pwned"));

  fs::remove(record);
  ExecuteFile("https://example.com/x?a=1&b=2", "", "", 1);
  EXPECT_EQ(recorded(record).at(2), "https://example.com/x?a=1&b=2");

  fs::remove(record);
  ExecuteFile("missing.doc", "", "", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(record));
  EXPECT_EQ(takeError(), 0);
}

}  // namespace
}  // namespace vexlor::testing
