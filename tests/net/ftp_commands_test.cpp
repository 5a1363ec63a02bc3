// FTP commands against a real FTP server on 127.0.0.1, started for each test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "net/ftp_module.h"
#include "net/ftp_state.h"
#include "tests/core/engine_fixture.h"
#include "tests/support/ftp_server.h"
#include "vexlor/ftp.h"

namespace vexlor::testing {
namespace {

namespace fs = std::filesystem;

// Copies an engine-made C string into a std::string and hands it back to FreeString, so callers
// never hold engine memory; a null result becomes "<null>", which keeps comparisons and stream
// output working.
std::string take(char* s) {
  std::string out = s ? s : "<null>";
  FreeString(s);
  return out;
}

std::string ftpError() { return take(FtpGetError(nullptr)); }

// What any new file of this user's gets.
unsigned plainMode() {
  // The umask can only be read by setting it, so it is set to 0 and restored on the next line
  // before anything else creates a file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 this gives 0666 & ~022 = 0644, the mode a freshly created regular file
  // ends up with.
  return 0666u & ~unsigned(mask);
}

unsigned modeOf(const std::string& path) {
  struct stat st {};
  // Only the permission bits are kept; a missing or unreadable path gives 0, which never equals a
  // plainMode() result that has any bit set.
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}
std::string ftpDir() { return take(FtpGetDir(nullptr)); }
std::string ftpName() { return take(FtpGetFileName(nullptr)); }

// A clock that moves on by a second each time it is read: ten seconds of silence pass in
// a few looks.
std::atomic<std::uint32_t> gFakeNow{0};
// Each read adds 1000 ms to gFakeNow, which the stall test first seeds from the real tick count,
// so the clock goes on from the present instead of jumping back to 0.
std::uint32_t fastClock() { return gFakeNow += 1000; }

class FtpTest : public EngineTest {
 protected:
  // The engine base is set up before the server starts, and start() runs last; either ASSERT ends
  // the test at once, and the server log is printed when the server fails to start.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server.start()) << server.log();
    ASSERT_EQ(start(), 0);
  }
  // The clock override is cleared and the server resumed here as well, so a test that fails
  // between pause() and its own cleanup does not leave a fake clock or a paused server behind;
  // both happen before the engine is torn down.
  void TearDown() override {
    os::setClockOverride(nullptr);
    server.resume();
    EngineTest::TearDown();
  }

  void connect() {
    FtpConnect(server.address().c_str(), FtpTestServer::kUser, FtpTestServer::kPassword);
    // This ASSERT returns only from connect() itself; the calling test goes on after a failed
    // connect.
    ASSERT_EQ(FtpGetStatus(), 1) << ftpError();
  }

  // Steps a download to its end; the distinct progress values seen, in order.
  static std::vector<int> proceedToEnd() {
    // The first entry is the progress before any step, 0 for a download just begun; only changes
    // are recorded, so a 5000-byte file gives {0, 61, 100, -1}, and the 5000-step cap ends the
    // loop if the download never reaches -1.
    std::vector<int> seen{FtpGetProgress()};
    for (int i = 0; i < 5000 && FtpGetProgress() != -1; ++i) {
      FtpProceed();
      if (FtpGetProgress() != seen.back()) seen.push_back(FtpGetProgress());
    }
    return seen;
  }

  FtpTestServer server;
};

// Stdout and stderr are captured for the whole test so that, at the end, everything printed can be
// searched for the password along with every error text collected.
TEST_F(FtpTest, ConnectsWithTheRightPasswordOnlyAndNeverShowsIt) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  std::vector<std::string> texts;

  FtpConnect(server.address().c_str(), FtpTestServer::kUser, "not-the-password");
  EXPECT_EQ(FtpGetStatus(), 0);
  // The failure flag reads 1 once and 0 on the next read, so reading it clears it.
  EXPECT_EQ(FtpGetFailure(), 1);
  EXPECT_EQ(FtpGetFailure(), 0);
  texts.push_back(ftpError());
  // rfind with position 0 only matches at the start, so this checks that the error text begins
  // with the server's 530 reply.
  EXPECT_EQ(texts.back().rfind("530 ", 0), 0u) << texts.back();

  connect();
  EXPECT_EQ(FtpGetFailure(), 0);
  EXPECT_EQ(ftpDir(), "/");
  // A second connect fails and leaves the first connection as it was.
  FtpConnect("127.0.0.1:1", "nobody", "nothing");
  EXPECT_EQ(FtpGetStatus(), 1);
  EXPECT_EQ(FtpGetFailure(), 0);
  EXPECT_EQ(ftpDir(), "/");

  FtpDisconnect();
  EXPECT_EQ(FtpGetStatus(), 0);
  // Without a connection the current folder reads as an empty string, not "/".
  EXPECT_EQ(ftpDir(), "");
  texts.push_back(ftpError());
  connect();  // and again after disconnecting
  EXPECT_EQ(ftpDir(), "/");
  FtpDisconnect(1);
  EXPECT_EQ(FtpGetStatus(), 0);

  // Servers given wrongly, or not there, are failures too.
  for (const char* bad : {"127.0.0.1:1", "ftp://127.0.0.1", "user@127.0.0.1", "127.0.0.1:x"}) {
    FtpConnect(bad, FtpTestServer::kUser, FtpTestServer::kPassword);
    EXPECT_EQ(FtpGetStatus(), 0) << bad;
    EXPECT_EQ(FtpGetFailure(), 1) << bad;
    texts.push_back(ftpError());
    EXPECT_FALSE(texts.back().empty()) << bad;
  }

  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Every error text gathered above, as well as both captured streams, must be free of the
  // password.
  for (const std::string& t : texts) EXPECT_EQ(t.find(FtpTestServer::kPassword), std::string::npos) << t;
  EXPECT_EQ(out.find(FtpTestServer::kPassword), std::string::npos) << out;
  EXPECT_EQ(err.find(FtpTestServer::kPassword), std::string::npos) << err;
}

// size stays -1 for folders, because listAll reads the size only for entries of type 0; the
// defaulted == lets whole vectors be compared field by field.
struct Listed {
  std::string name;
  int type;
  int size;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> listAll() {
  std::vector<Listed> out;
  FtpFindFirst();
  // The walk ends at type -1, past the last entry, or after 100 entries, so a listing that never
  // ends cannot hang the test.
  while (FtpGetFileType() != -1 && out.size() < 100) {
    out.push_back({ftpName(), FtpGetFileType(), FtpGetFileType() == 0 ? FtpGetFileSize() : -1});
    FtpFindNext();
  }
  // Entries are sorted by name so the comparison does not depend on the order the server lists
  // them in.
  std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return out;
}

// The bool parameter goes to server.start; SetUp calls EngineTest::SetUp directly instead of
// FtpTest::SetUp so the server is started only once, with that parameter.
class FtpFoldersTest : public FtpTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server.start(GetParam())) << server.log();
    ASSERT_EQ(start(), 0);
  }
};

TEST_P(FtpFoldersTest, FoldersAndListing) {
  const std::string root = server.root();
  // A space, '#' and '%' in the names check that they reach the server and come back in the
  // listing unchanged.
  FtpTestServer::writeFile(root + "/readme.txt", std::string(10, 'r'));
  FtpTestServer::writeFile(root + "/with space #1 %20.txt", std::string(1234, 's'));
  FtpTestServer::writeFile(root + "/sub/inner.bin", std::string(7, 'i'));
  FtpTestServer::writeFile(root + "/odd #dir% x/deep.txt", "deep");
  connect();

  const std::vector<Listed> top = listAll();
  const std::vector<Listed> expected{{"odd #dir% x", 1, -1},
                                     {"readme.txt", 0, 10},
                                     {"sub", 1, -1},
                                     {"with space #1 %20.txt", 0, 1234}};
  EXPECT_EQ(top, expected);
  EXPECT_EQ(FtpGetFileType(), -1);
  FtpFindNext();  // past the end, nothing happens
  EXPECT_EQ(FtpGetFileType(), -1);
  EXPECT_EQ(FtpGetStatus(), 1);

  FtpSetDir("missing");
  EXPECT_EQ(FtpGetFailure(), 1);
  EXPECT_EQ(FtpGetFailure(), 0);
  EXPECT_EQ(ftpError().rfind("550 ", 0), 0u);
  EXPECT_EQ(FtpGetStatus(), 1);  // the connection itself is fine
  EXPECT_EQ(ftpDir(), "/");

  FtpSetDir("odd #dir% x");
  EXPECT_EQ(FtpGetFailure(), 0) << ftpError();
  EXPECT_EQ(ftpDir(), "/odd #dir% x");
  EXPECT_EQ(listAll(), (std::vector<Listed>{{"deep.txt", 0, 4}}));
  // A relative path with ".." is resolved from the current folder, "/odd #dir% x", to "/sub".
  FtpSetDir("../sub");
  EXPECT_EQ(ftpDir(), "/sub");
  EXPECT_EQ(listAll(), (std::vector<Listed>{{"inner.bin", 0, 7}}));
  FtpSetDir("/");
  EXPECT_EQ(ftpDir(), "/");
  EXPECT_EQ(FtpGetFailure(), 0);

  // A name that would carry a second command is refused before it reaches the server.
  FtpSetDir("sub\r\nDELE readme.txt");
  EXPECT_EQ(FtpGetFailure(), 1);
  FtpDeleteFile("x\r\nDELE readme.txt");
  EXPECT_TRUE(fs::exists(root + "/readme.txt"));
}

INSTANTIATE_TEST_SUITE_P(ListingForms, FtpFoldersTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Mlsd" : "PlainList"; });

TEST_F(FtpTest, UploadDownloadAndDeleteKeepEveryByte) {
  const std::string bytes = FtpTestServer::pattern(5000);
  // The local path has folders and a space; only "data 5000.bin" shows up on the server, under
  // /sub.
  const std::string local = server.scratch() + "/out/nested/data 5000.bin";
  FtpTestServer::writeFile(local, bytes);
  fs::create_directories(server.root() + "/sub");
  connect();
  FtpSetDir("sub");
  // The remote file takes the name without the local folders.
  FtpPutFile(local.c_str());
  EXPECT_EQ(FtpGetFailure(), 0) << ftpError();
  EXPECT_EQ(FtpTestServer::readFile(server.root() + "/sub/data 5000.bin"), bytes);

  const std::string back = server.scratch() + "/back.bin";
  // An existing local file is there first, so the download must replace its contents entirely.
  FtpTestServer::writeFile(back, "an older file");
  FtpGetFile("data 5000.bin", back.c_str());
  EXPECT_EQ(FtpGetFailure(), 0) << ftpError();
  EXPECT_EQ(FtpTestServer::readFile(back), bytes);
  // The downloaded file gets the same permissions as any other new file under the current umask.
  EXPECT_EQ(modeOf(back), plainMode());

  // A download that fails leaves the older file as it was.
  FtpGetFile("not there.bin", back.c_str());
  EXPECT_EQ(FtpGetFailure(), 1);
  EXPECT_EQ(ftpError().rfind("550 ", 0), 0u);
  EXPECT_EQ(FtpTestServer::readFile(back), bytes);

  FtpDeleteFile("data 5000.bin");
  EXPECT_FALSE(fs::exists(server.root() + "/sub/data 5000.bin"));
  FtpDeleteFile("data 5000.bin");  // a warning only: nothing is recorded
  EXPECT_EQ(FtpGetFailure(), 0);

  // A local file that does not exist sets the failure flag but leaves the connection open.
  FtpPutFile((server.scratch() + "/no such file").c_str());
  EXPECT_EQ(FtpGetFailure(), 1);
  EXPECT_EQ(FtpGetStatus(), 1);
}

TEST_F(FtpTest, StepDownloadsReportProgressAndAppearWhole) {
  struct Case {
    std::size_t size;
    std::vector<int> progress;
  };
  // The progress lists are truncated percentages: 3072 of 5000 bytes is 61.44, hence 61; the
  // 97-byte file arrives in one step and shows 100 at once; an empty file goes from 0 straight to
  // -1.
  const Case cases[] = {{5000, {0, 61, 100, -1}},
                        {97, {0, 100, -1}},  // reads 100 when whole, not 99
                        {161, {0, 100, -1}},
                        {6144, {0, 50, 100, -1}},
                        {0, {0, -1}}};
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string name = "file" + std::to_string(c.size) + ".bin";
    const std::string bytes = FtpTestServer::pattern(c.size);
    FtpTestServer::writeFile(server.root() + "/" + name, bytes);
    const std::string local = server.scratch() + "/" + name;
    // The third argument 1 starts a download that advances only through FtpProceed, so right after
    // this call the local file is not there yet.
    FtpGetFile(name.c_str(), local.c_str(), 1);
    EXPECT_EQ(FtpGetFailure(), 0) << ftpError();
    EXPECT_FALSE(fs::exists(local));  // only once whole
    // The listing found the file: its entry is the current one now.
    EXPECT_EQ(ftpName(), name);
    EXPECT_EQ(proceedToEnd(), c.progress);
    EXPECT_EQ(FtpTestServer::readFile(local), bytes);
    EXPECT_EQ(modeOf(local), plainMode());
  }

  // Terminated, the partial download goes and an older file stays.
  FtpTestServer::writeFile(server.root() + "/big.bin", FtpTestServer::pattern(200000));
  const std::string local = server.scratch() + "/big.bin";
  FtpTestServer::writeFile(local, "older");
  FtpGetFile("big.bin", local.c_str(), 1);
  // At most 1000 steps are taken to reach 5%, so a download that stalls fails the next check
  // instead of hanging the test.
  for (int i = 0; i < 1000 && FtpGetProgress() < 5; ++i) FtpProceed();
  EXPECT_GE(FtpGetProgress(), 5);
  FtpTerminate();
  EXPECT_EQ(FtpGetProgress(), -1);
  EXPECT_EQ(FtpTestServer::readFile(local), "older");
  // The scratch folder holds 5 + 3 = 8 entries: the five finished downloads, big.bin, the server
  // root and the log; a partial file left behind would make nine.
  EXPECT_EQ(std::distance(fs::directory_iterator(server.scratch()), fs::directory_iterator()),
            std::ptrdiff_t(std::size(cases) + 3));  // the downloads, big.bin, root, the log
  FtpProceed();  // nothing to step now
  EXPECT_EQ(FtpGetProgress(), -1);

  FtpGetFile("absent.bin", local.c_str(), 1);
  EXPECT_EQ(FtpGetFailure(), 1);
  EXPECT_EQ(FtpGetProgress(), -1);
}

// 24 << 20 is 25,165,824 bytes.
TEST_F(FtpTest, AStalledServerEndsTheDownloadAndTheConnection) {
  // Larger than what the sockets and our read-ahead hold, so the stall is felt.
  FtpTestServer::writeFile(server.root() + "/huge.bin", FtpTestServer::pattern(24u << 20));
  const std::string local = server.scratch() + "/huge.bin";
  connect();
  FtpGetFile("huge.bin", local.c_str(), 1);
  ASSERT_EQ(FtpGetProgress(), 0) << ftpError();
  // The server stops answering first; then the clock is seeded from the real tick count and
  // replaced, so each read moves it on by a second and the timeout passes in a few steps instead
  // of in real seconds.
  server.pause();
  gFakeNow = os::tickCount();
  os::setClockOverride(fastClock);
  int steps = 0;
  // The 50000-step cap ends the loop even if the download never ends.
  while (FtpGetProgress() != -1 && steps < 50000) {
    FtpProceed();
    ++steps;
  }
  EXPECT_EQ(FtpGetProgress(), -1);
  EXPECT_FALSE(fs::exists(local));
  // The server did not answer the check either: the connection is closed.
  EXPECT_EQ(FtpGetStatus(), 0);
  // The real clock and the server come back before reconnecting, which shows that a new connection
  // works after the one the timeout closed.
  os::setClockOverride(nullptr);
  server.resume();
  connect();
  EXPECT_EQ(ftpDir(), "/");
}

// 96 of 97 is 98.97 and reads 98; 6000 of an expected 5000 is held at 100; an expected size of 0
// or -1 with 5 bytes in gives 1; the last case, one byte short of 5 << 32, reads 99 and shows that
// 64-bit sizes are handled without overflow.
TEST(FtpProgressTest, WholeFilesReadOneHundredAndNeverMore) {
  struct Case {
    std::int64_t received, expected;
    int progress;
  };
  const Case cases[] = {{97, 97, 100},   {161, 161, 100},   {167, 167, 100}, {3072, 5000, 61},
                        {96, 97, 98},    {6000, 5000, 100}, {5, 0, 1},       {5, -1, 1},
                        {0, 5000, 0},    {(5ll << 32) - 1, 5ll << 32, 99}};
  for (const Case& c : cases)
    EXPECT_EQ(ftp::downloadProgress(c.received, c.expected), c.progress)
        << c.received << "/" << c.expected;
}

}  // namespace
}  // namespace vexlor::testing
