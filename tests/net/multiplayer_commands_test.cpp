// The multiplayer commands inside one engine: argument checks and their codes, the
// result lists, the message reader, and a session this process hosts for itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/engine_fixture.h"
#include "tests/net/multiplayer_pictures.h"
#include "net/multiplayer_module.h"
#include "net/net_message.h"
#include "vexlor.h"

namespace vexlor::testing {
namespace {

class MultiplayerCommands : public EngineTest {
 protected:
  // Discovery port 0, a loopback broadcast address and a 200 ms discovery time keep each session
  // local and quick; TearDown frees any session first, then puts back 29016, an empty address and
  // 1000.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(start(), 0);
    SetNetDiscoveryPort(0);
    SetNetBroadcastAddress("127.255.255.255");
    SetNetDiscoveryTime(200);
  }
  void TearDown() override {
    FreeNetGame();
    SetNetDiscoveryPort(29016);
    SetNetBroadcastAddress("");
    SetNetDiscoveryTime(1000);
    EngineTest::TearDown();
  }
  const ResultListData& results() { return GetCoreData()->ResultList; }
};

// errorCell is reset before each call so the code read afterwards belongs to that call alone, and
// NetGameExists must stay 0, showing that none of these calls created a session; maxima of 1 and
// 256 are refused, and 2 and 255 are accepted in the next test.
TEST_F(MultiplayerCommands, ArgumentChecksRaiseTheirCodes) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
  };
  const Case outside[] = {
      {"max players 1", [] { CreateNetGame("g", "p", 1); }, 8507},
      {"max players 256", [] { CreateNetGame("g", "p", 256, 1); }, 8507},
      {"empty game name", [] { CreateNetGame("", "p", 4); }, 8509},
      {"empty player name", [] { CreateNetGame("g", "", 4); }, 8508},
      {"connection 0", [] { SetNetConnection(0); }, 8510},
      {"connection 65", [] { SetNetConnection(65, "127.0.0.1"); }, 8510},
      {"session 0", [] { JoinNetGame(0, "p"); }, 8511},
      {"session 257", [] { JoinNetGame(257, "p"); }, 8511},
      {"null joiner", [] { JoinNetGame(1, nullptr); }, 8508},
      {"empty joiner", [] { JoinNetGame(1, ""); }, 8508},
      {"negative port", [] { SetNetGamePort(-1); }, 8503},
      {"name limit 256", [] { SetNetLimits(1000, 1000, 256, 8); }, 8503},
      // Outside a session these are warnings: nothing happens and no code is raised.
      {"send outside a session", [] { SendNetMessageInteger(0, 1); }, 0},
      {"free player outside a session", [] { FreeNetPlayer(300); }, 0},
      {"message outside a session", [] { GetNetMessage(); }, 0},
  };
  for (const Case& c : outside) {
    errorCell = 0;
    c.call();
    EXPECT_EQ(errorCell, c.code) << c.what;
    EXPECT_EQ(NetGameExists(), 0) << c.what;
  }

}

TEST_F(MultiplayerCommands, ResultListsOfConnectionsAndPlayers) {
  // Exactly one connection type is listed, and this list carries no numeric values.
  ListNetConnections();
  ASSERT_EQ(results().count, 1);
  EXPECT_STREQ(results().items[0].text, "TCP/IP (UDP)");
  EXPECT_FALSE(results().hasValues);

  ListNetPlayers();
  EXPECT_EQ(results().count, 0);

  // A session with a maximum of 2 is created and freed, then one with 255 is created and kept; the
  // break skips the FreeNetGame so the rest of the test runs inside it.
  for (int max : {2, 255}) {
    CreateNetGame("Arena", "Alice", max, 1);
    ASSERT_EQ(NetGameExists(), 1) << max;
    EXPECT_GT(NetDiscoveryPort(), 0);
    EXPECT_GT(NetGamePort(), 0);
    if (max == 255) break;
    FreeNetGame();
    EXPECT_EQ(NetGameExists(), 0);
  }
  EXPECT_EQ(CreateNetPlayer("Bob"), 1);  // the first id this program meets
  ListNetPlayers();
  ASSERT_EQ(results().count, 2);
  EXPECT_STREQ(results().items[0].text, "Alice");
  const int alice[4] = {2, 1, 1, 1}, bob[4] = {1, 2, 1, 0};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(results().items[0].values[v], alice[v]) << v;
    EXPECT_EQ(results().items[1].values[v], bob[v]) << v;
  }
  EXPECT_TRUE(results().hasValues);
}

TEST_F(MultiplayerCommands, PlayersBeyondTheMaximumAndTheServerPlayerStay) {
  // With a maximum of 2, Alice and Bob fill the session, so Carol is refused with 0 and warning
  // 8516 is recorded in lastWarning, not in errorCell.
  CreateNetGame("Arena", "Alice", 2);
  const int bob = CreateNetPlayer("Bob");
  EXPECT_EQ(bob, 1);
  EXPECT_EQ(CreateNetPlayer("Carol"), 0);  // the session is full
  EXPECT_EQ(multiplayer::state().lastWarning, 8516);
  ListNetPlayers();
  const int alice = results().items[0].values[0];
  errorCell = 0;
  FreeNetPlayer(alice);  // the server player cannot be destroyed
  EXPECT_EQ(errorCell, 0);
  // Ids 0 and 256 raise 8512 as errors, unlike freeing Alice, which raises nothing.
  for (int bad : {0, 256}) {
    FreeNetPlayer(bad);
    EXPECT_EQ(errorCell, 8512);
    errorCell = 0;
  }
  FreeNetPlayer(bob);
  ListNetPlayers();
  EXPECT_EQ(results().count, 1);
  // Freeing Bob makes room again, and Carol receives id 1, the number Bob had.
  EXPECT_EQ(CreateNetPlayer("Carol"), 1);  // room again, and the lowest free number
}

TEST_F(MultiplayerCommands, SendChecksTheObjectsInOrder) {
  CreateNetGame("Arena", "Alice", 4);
  // Image 3 is taken from the screen, so the "existing image" case has something to send.
  GetImage(3, 0, 0, 8, 8);
  ASSERT_EQ(ImageExist(3), 1);
  struct Case {
    const char* what;
    std::function<void()> call;
    int code;
    int warning;
  };
  // A player that is unknown or out of range only sets the warning 8512; bad object numbers raise
  // an error in errorCell, one code for out of range and the next one up for a number in range
  // with nothing behind it; both channels are reset before each case.
  const Case cases[] = {
      {"player not in use", [] { SendNetMessageInteger(5, 1); }, 0, 8512},
      {"player 256", [] { SendNetMessageString(256, "x"); }, 0, 8512},
      {"block 0", [] { SendNetMessageMemoryBlock(0, 0); }, 5101, 0},
      {"block 256", [] { SendNetMessageMemoryBlock(0, 256, 1); }, 5101, 0},
      {"missing block", [] { SendNetMessageMemoryBlock(0, 6); }, 5103, 0},
      {"image 0", [] { SendNetMessageImage(0, 0, 1); }, 501, 0},
      {"image 22000001", [] { SendNetMessageImage(0, 22000001, 1); }, 501, 0},
      {"missing image", [] { SendNetMessageImage(0, 77, 1); }, 502, 0},
      {"existing image", [] { SendNetMessageImage(0, 3, 1); }, 0, 0},
      {"bitmap 22000000", [] { SendNetMessageBitmap(0, 22000000, 1); }, 1001, 0},
      {"bitmap -1", [] { SendNetMessageBitmap(0, -1, 0); }, 1001, 0},
      {"missing bitmap", [] { SendNetMessageBitmap(0, 77, 1); }, 1002, 0},
      {"the screen", [] { SendNetMessageBitmap(0, 0, 1); }, 0, 0},
      {"sound 0", [] { SendNetMessageSound(0, 0, 1); }, 3001, 0},
      {"sound 22000000", [] { SendNetMessageSound(0, 22000000, 1); }, 3001, 0},
      {"mesh 0", [] { SendNetMessageMesh(0, 0, 1); }, 7001, 0},
  };
  for (const Case& c : cases) {
    errorCell = 0;
    multiplayer::state().lastWarning = 0;
    c.call();
    EXPECT_EQ(errorCell, c.code) << c.what;
    EXPECT_EQ(multiplayer::state().lastWarning, c.warning) << c.what;
  }
}

// A second player on this machine receives what the first sends, so the reading
// commands can be tried without another process.
TEST_F(MultiplayerCommands, ReadingMessagesSentToAPlayerOfThisMachine) {
  CreateNetGame("Arena", "Alice", 4);
  const int bob = CreateNetPlayer("Bob");
  ASSERT_EQ(bob, 1);

  SendNetMessageString(bob, "hello");
  SendNetMessageFloat(bob, -0.75f);
  // Block 2 is made through the link table and filled with three known bytes, so the receiving
  // side can check them byte for byte.
  unsigned char* block = GetLinkTable().memblock.MakeBlock(2, 3);
  std::memcpy(block, "\x01\x02\x03", 3);
  SendNetMessageMemoryBlock(bob, 2);

  GetNetMessage();
  ASSERT_EQ(NetMessageExists(), 1);
  // Type 3 is a string message; the reader test below also uses 1 for integer and 4 for block, and
  // the float message after this reads as 2.
  EXPECT_EQ(NetMessageType(), 3);
  EXPECT_EQ(NetMessagePlayerTo(), bob);
  EXPECT_EQ(NetMessagePlayerFrom(), 2);  // Alice, met now
  EXPECT_EQ(NetMessageInteger(), 0);     // not an integer
  // A second NetMessageString on the same message gives an empty string, so the text comes out
  // only once.
  char* text = NetMessageString(nullptr);
  EXPECT_STREQ(text, "hello");
  text = NetMessageString(text);
  EXPECT_STREQ(text, "");
  FreeString(text);

  GetNetMessage();
  EXPECT_EQ(NetMessageType(), 2);
  EXPECT_EQ(NetMessageFloat(), -0.75f);
  // Block 9 stays absent because the current message is a float, not a block.
  NetMessageMemoryBlock(9);  // another type: nothing
  EXPECT_EQ(GetLinkTable().memblock.BlockData(9), nullptr);

  GetNetMessage();
  EXPECT_EQ(NetMessageType(), 4);
  errorCell = 0;
  // Block 256 is out of range and raises 5101, while block 9 then takes the three bytes.
  NetMessageMemoryBlock(256);
  EXPECT_EQ(errorCell, 5101);
  errorCell = 0;
  NetMessageMemoryBlock(9);
  EXPECT_EQ(errorCell, 0);
  ASSERT_EQ(GetLinkTable().memblock.BlockSize(9), 3);
  EXPECT_EQ(std::memcmp(GetLinkTable().memblock.BlockData(9), "\x01\x02\x03", 3), 0);
  // Once the data has gone into block 9, a second read into another block raises 5104.
  NetMessageMemoryBlock(10);  // the data went to block 9
  EXPECT_EQ(errorCell, 5104);

  // After the three messages the queue is empty, and the message type reads as 0.
  GetNetMessage();
  EXPECT_EQ(NetMessageExists(), 0);
  EXPECT_EQ(NetMessageType(), 0);
}

// A program waiting in a loop with nothing coming: every ask sleeps on the socket a
// moment and answers empty, also after a pause in which the session stopped the timer that
// ends those sleeps; what comes afterwards is read as usual.
TEST_F(MultiplayerCommands, AskingInALoopWithNothingComingAnswersEveryTime) {
  CreateNetGame("Arena", "Alice", 4);
  const int bob = CreateNetPlayer("Bob");
  ASSERT_EQ(bob, 1);
  // Two rounds of 100 empty asks each, with a 30 ms sleep after each round; the ASSERT stops at
  // the first ask that returns something, naming the round and the ask.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 100; ++i) {
      GetNetMessage();
      ASSERT_EQ(NetMessageExists(), 0) << "round " << round << ", ask " << i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  SendNetMessageInteger(bob, 7);
  GetNetMessage();
  ASSERT_EQ(NetMessageExists(), 1);
  EXPECT_EQ(NetMessageInteger(), 7);
  GetNetMessage();
  EXPECT_EQ(NetMessageExists(), 0);
}

TEST(MultiplayerMessageReader, TakesOnlyWhatArrived) {
  using multiplayer::MessageView;
  auto bytes = [](std::initializer_list<int> v) {
    std::vector<std::uint8_t> out;
    for (int b : v) out.push_back(std::uint8_t(b));
    return out;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> packet;
    bool accepted;
    int type;
    std::size_t size;
  };
  // Every packet starts with an 8-byte header of two little-endian 32-bit values, the type and
  // then the size; types 0 and 9 are refused, integers and floats must say size 4 and carry all
  // four bytes, a size beyond the data is cut to what arrived (0xFFFFFFFF becomes 2), bytes past
  // the size are ignored, and a string needs no terminator.
  const Case cases[] = {
      {"integer 7", bytes({1, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0}), true, 1, 4},
      {"short header", bytes({1, 0, 0, 0, 4, 0, 0}), false, 0, 0},
      {"type 0", bytes({0, 0, 0, 0, 0, 0, 0, 0}), false, 0, 0},
      {"type 9", bytes({9, 0, 0, 0, 0, 0, 0, 0}), false, 0, 0},
      {"integer of size 3", bytes({1, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0}), false, 0, 0},
      {"float of size 8", bytes({2, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), false, 0, 0},
      {"integer cut short", bytes({1, 0, 0, 0, 4, 0, 0, 0, 7, 0}), false, 0, 0},
      {"string without terminator", bytes({3, 0, 0, 0, 2, 0, 0, 0, 'h', 'i'}), true, 3, 2},
      {"size beyond the data", bytes({4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}), true, 4, 2},
      {"bytes beyond the size", bytes({4, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3}), true, 4, 1},
      {"empty block", bytes({4, 0, 0, 0, 0, 0, 0, 0}), true, 4, 0},
  };
  for (const Case& c : cases) {
    MessageView view;
    EXPECT_EQ(multiplayer::readMessage(c.packet.data(), c.packet.size(), view), c.accepted)
        << c.what;
    if (!c.accepted) continue;
    EXPECT_EQ(view.type, c.type) << c.what;
    EXPECT_EQ(view.size, c.size) << c.what;
    // view.data points into the packet 8 bytes in, just past the header, for each accepted case.
    EXPECT_EQ(view.data, c.packet.data() + 8) << c.what;
  }
  // The size passed is 3, so the message carries "hi" and its terminating zero after a header that
  // reads type 3, size 3.
  const std::vector<std::uint8_t> built = multiplayer::buildMessage(3, "hi", 3);
  EXPECT_EQ(built, bytes({3, 0, 0, 0, 3, 0, 0, 0, 'h', 'i', 0}));
}

}  // namespace
}  // namespace vexlor::testing
