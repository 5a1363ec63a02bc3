// The FTP client on its own, against a real server: what it refuses before sending,
// waiting on the given clock, and a step download larger than its read-ahead.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/net/ftp_client.h"
#include "tests/support/ftp_server.h"

namespace vexlor::platform::net {
namespace {

using vexlor::testing::FtpTestServer;

// Each call moves the clock 500 units forward. Any timeout the client measures with it therefore
// runs out after a few reads, with no real waiting.
std::atomic<std::uint32_t> gNow{0};
std::uint32_t fastClock() { return gNow += 500; }

TEST(FtpClientTest, RefusesServerNamesThatAreNotHostsWithoutSending) {
  FtpClient c;
  // Every name here must fail. rfind(…, 0) == 0 is a prefix test, so lastResponse must begin with
  // "not a server name".
  for (const char* bad : {"", "ftp://host", "user@host", "host/path", "host:", "host:0",
                          "host:65536", "host:21x", "[::1", "[::1]x", "[host]", "ho st",
                          "host\r\n", "host?x", "host#x"}) {
    EXPECT_FALSE(c.connect(bad, "u", "p")) << bad;
    EXPECT_EQ(c.lastResponse().rfind("not a server name", 0), 0u) << bad << ": " << c.lastResponse();
  }
  // The host is valid here, but a user name holding a line break is still refused.
  EXPECT_FALSE(c.connect("127.0.0.1", "u\r\nDELE x", "p"));
  EXPECT_FALSE(c.connected());
  std::vector<FtpEntry> entries;
  // Without a connection, list fails at once and reports "not connected".
  EXPECT_FALSE(c.list(entries));
  EXPECT_EQ(c.lastResponse(), "not connected");
}

class FtpClientServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.log();
    ASSERT_TRUE(client.connect(server.address(), FtpTestServer::kUser, FtpTestServer::kPassword))
        << client.lastResponse();
  }
  // Resumes the server even when a test ends or fails an assertion while the server is paused.
  void TearDown() override { server.resume(); }

  FtpTestServer server;
  FtpClient client;
};

TEST_F(FtpClientServerTest, AStepDownloadLargerThanTheReadAheadArrivesWhole) {
  // 3u << 20 is 3,145,728 bytes.
  const std::string bytes = FtpTestServer::pattern(3u << 20);
  FtpTestServer::writeFile(server.root() + "/three megabytes.bin", bytes);
  ASSERT_TRUE(client.beginDownload("three megabytes.bin")) << client.lastResponse();
  std::string got, chunk;
  FtpClient::Step s = FtpClient::Step::Waiting;
  // Loops until the download is Done or Failed, but for no more than 200000 steps. Each step may
  // hand back at most 65536 bytes, and the bytes are appended in order.
  for (int i = 0; i < 200000 && s != FtpClient::Step::Done && s != FtpClient::Step::Failed; ++i) {
    s = client.step(chunk, 65536, 50);
    ASSERT_LE(chunk.size(), 65536u);
    got += chunk;
    // Meanwhile the connection serves other requests too.
    if (i == 3) {
      // A control-connection request made in the middle of the download must still succeed.
      EXPECT_TRUE(client.check()) << client.lastResponse();
    }
  }
  EXPECT_EQ(s, FtpClient::Step::Done) << client.lastResponse();
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes);
  client.endDownload();
  EXPECT_FALSE(client.downloading());
}

TEST_F(FtpClientServerTest, ASilentServerIsGivenUpOnTheClientsClock) {
  client.setClock(fastClock);
  gNow = 0;
  server.pause();
  std::vector<FtpEntry> entries;
  // The server is paused and the clock is fast, so list gives up on the client's clock rather than
  // real time.
  EXPECT_FALSE(client.list(entries));
  EXPECT_EQ(client.lastResponse(), "no reply from the server in time");
  // After the timeout, check fails as well, until the client disconnects and connects again.
  EXPECT_FALSE(client.check());
  client.disconnect();
  server.resume();
  // Passing nullptr goes back to the real clock before reconnecting.
  client.setClock(nullptr);
  ASSERT_TRUE(client.connect(server.address(), FtpTestServer::kUser, FtpTestServer::kPassword));
  EXPECT_TRUE(client.list(entries)) << client.lastResponse();
}

}  // namespace
}  // namespace vexlor::platform::net
