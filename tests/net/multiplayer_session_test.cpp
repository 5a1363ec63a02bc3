// Sessions between real processes on loopback: every machine is a copy of vexlor_multiplayer_peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "tests/net/multiplayer_peer.h"

namespace vexlor::testing {
namespace {

// Generous limits: the machine may be busy building.
constexpr int kEventWaitMs = 20000;

// Declaring a Host starts its peer process through the member's initialiser; startHost then fills
// in the ports.
struct Host {
  std::unique_ptr<PeerProcess> process = std::make_unique<PeerProcess>();
  int discovery = 0;
  int game = 0;
};

// A host with the given session, on free ports.
Host startHost(const std::string& createArgs, int timeoutMs = 2000) {
  Host h;
  // Discovery port 0 here; the ports actually used are read back from the create answer.
  EXPECT_EQ(h.process->call(testSettings(0, timeoutMs)), "ok");
  const std::string answer = h.process->call("create " + createArgs);
  EXPECT_EQ(intField(answer, "exists"), 1) << answer;
  h.discovery = intField(answer, "discovery");
  h.game = intField(answer, "game");
  EXPECT_GT(h.discovery, 0) << answer;
  EXPECT_GT(h.game, 0) << answer;
  return h;
}

// Joins session 1, the first one found by discovery on the host's port.
std::unique_ptr<PeerProcess> joiner(const Host& h, const std::string& name, int timeoutMs = 2000) {
  auto p = std::make_unique<PeerProcess>();
  EXPECT_EQ(p->call(testSettings(h.discovery, timeoutMs)), "ok");
  const std::string answer = p->call("join 1 " + name);
  EXPECT_EQ(intField(answer, "exists"), 1) << name << ": " << answer;
  return p;
}

// The local number a machine gives the player of that name ("players" lists them).
int numberOf(PeerProcess& p, const std::string& name) {
  const std::string list = p.call("players");
  const std::size_t at = list.find("|" + name + ",");
  if (at == std::string::npos) return -1;
  // Skips the '|' and ',' around the name; for "|Bob,1,2,0,0", atoi reads the first column, 1, and
  // stops at the comma.
  return std::atoi(list.c_str() + at + name.size() + 2);
}

TEST(MultiplayerSessions, ListedByBroadcastAndByAddressThenJoined) {
  Host host = startHost("Arena Alice 4 1");
  PeerProcess bob;
  ASSERT_EQ(bob.call(testSettings(host.discovery)), "ok");
  // Found by broadcast alone; the row gives the name with (players/max), then the values 1, 4, 0,
  // 0.
  EXPECT_EQ(bob.call("sessions"), "ok count=1|Arena (1/4),1,4,0,0");
  ASSERT_EQ(bob.call("connection 1 127.0.0.1:" + std::to_string(host.discovery)), "ok err=0");
  EXPECT_EQ(bob.call("sessions"), "ok count=1|Arena (1/4),1,4,0,0");
  // A port where nobody answers lists nothing.
  ASSERT_EQ(bob.call("connection 1 127.0.0.1:9"), "ok err=0");
  EXPECT_EQ(bob.call("sessions"), "ok count=0");
  EXPECT_EQ(bob.call("connections"), "ok count=1|TCP/IP (UDP),0,0,0,0");

  ASSERT_EQ(bob.call("connection 1 127.0.0.1:" + std::to_string(host.discovery)), "ok err=0");
  EXPECT_EQ(bob.call("join 1 Bob"), "ok err=0 warn=0 exists=1");
  EXPECT_EQ(bob.call("sessions"), "ok count=1|Arena (2/4),2,4,0,0");

  // The host meets Bob (id 2) first, so Bob is its local number 1; Alice comes next.
  EXPECT_EQ(host.process->call("event created " + std::to_string(kEventWaitMs)),
            "ok value=1 exists=1");
  // A second check with limit 0 answers 0 at once, which shows the event was reported only once.
  EXPECT_EQ(host.process->call("event created 0"), "ok value=0 exists=1");
  // Rows are name, local number, id and two more columns: the third is 1 on the asking machine's
  // own player, and the last is 1 on Alice's row in both listings.
  EXPECT_EQ(host.process->call("players"), "ok count=2|Alice,2,1,1,1|Bob,1,2,0,0");
  EXPECT_EQ(bob.call("players"), "ok count=2|Alice,1,1,0,1|Bob,2,2,1,0");
}

TEST(MultiplayerSessions, EveryTypeArrivesByteExactToOneAndToAll) {
  Host host = startHost("Arena Alice 4 1");
  auto bob = joiner(host, "Bob");
  auto carol = joiner(host, "Carol");
  // numberOf answers -1 for a missing name, so both numbers must be positive before they are used
  // as targets.
  const int bobAtHost = numberOf(*host.process, "Bob");
  const int aliceAtBob = numberOf(*bob, "Alice");
  ASSERT_GT(bobAtHost, 0);
  ASSERT_GT(aliceAtBob, 0);
  const std::string wait = "wait " + std::to_string(kEventWaitMs);

  // To one player.
  EXPECT_EQ(bob->call("send " + std::to_string(aliceAtBob) + " int 7"), "ok err=0");
  std::string m = host.process->call(wait);
  EXPECT_EQ(field(m, "type"), "1") << m;
  EXPECT_EQ(field(m, "hex"), "07000000") << m;
  EXPECT_EQ(intField(m, "from"), bobAtHost) << m;
  // wait has already made the message current, so get looks for a next one and finds none.
  EXPECT_EQ(field(host.process->call("get"), "exists"), "0");  // taken once only

  EXPECT_EQ(host.process->call("send " + std::to_string(bobAtHost) + " float 2.5"), "ok err=0");
  m = bob->call(wait);
  EXPECT_EQ(field(m, "type"), "2") << m;
  // 2.5 as a 32-bit float is 0x40200000, so its bytes read 00 00 20 40.
  EXPECT_EQ(field(m, "hex"), "00002040") << m;
  EXPECT_EQ(field(m, "float"), "2.5") << m;

  EXPECT_EQ(host.process->call("send " + std::to_string(bobAtHost) + " string hi"), "ok err=0");
  m = bob->call(wait);
  EXPECT_EQ(field(m, "type"), "3") << m;
  EXPECT_EQ(field(m, "size"), "3") << m;
  // "hi" plus its terminating zero, three bytes.
  EXPECT_EQ(field(m, "hex"), "686900") << m;
  EXPECT_EQ(bob->call("string"), "ok first=[hi] second=[]");

  // To everyone: both others get it, the sender does not.
  EXPECT_EQ(bob->call("send 0 int -2"), "ok err=0");
  for (PeerProcess* p : {host.process.get(), carol.get()}) {
    m = p->call(wait);
    EXPECT_EQ(field(m, "hex"), "feffffff") << m;
    EXPECT_EQ(field(m, "int"), "-2") << m;
  }
  EXPECT_EQ(field(bob->call("wait 300"), "exists"), "0");

  // A memory block, guaranteed and not.
  const std::string blockHash = field(bob->call("makeblockhash 300 9"), "hash");
  EXPECT_EQ(bob->call("send 0 block 300 9 1"), "ok err=0");
  EXPECT_EQ(bob->call("send 0 block 300 9 0"), "ok err=0");
  // Both copies, sent guaranteed and not, are expected on loopback; each is read into block 7 and
  // hashed.
  for (int i = 0; i < 2; ++i) {
    m = carol->call(wait);
    EXPECT_EQ(field(m, "type"), "4") << m;
    EXPECT_EQ(field(m, "size"), "300") << m;
    EXPECT_EQ(carol->call("recvblock 7"), "ok err=0 size=300 hash=" + blockHash);
  }

  // An image and a bitmap, pixels compared.
  const std::string imageHash = field(host.process->call("makeimage 3 16 8 5"), "hash");
  const std::string bitmapHash = field(host.process->call("makebitmap 2 24 10 6"), "hash");
  ASSERT_NE(imageHash, "0");
  ASSERT_NE(bitmapHash, "0");
  // The image goes to everyone, so Bob gets it too; that is why Bob waits twice below, taking the
  // image (type 5) before the bitmap (type 6).
  EXPECT_EQ(host.process->call("send 0 image 3 1"), "ok err=0");
  EXPECT_EQ(host.process->call("send " + std::to_string(bobAtHost) + " bitmap 2 1"), "ok err=0");
  m = carol->call(wait);
  EXPECT_EQ(field(m, "type"), "5") << m;
  EXPECT_EQ(carol->call("recvimage 9"), "ok err=0 hash=" + imageHash);
  m = bob->call(wait);
  EXPECT_EQ(field(m, "type"), "5") << m;
  m = bob->call(wait);
  EXPECT_EQ(field(m, "type"), "6") << m;
  EXPECT_EQ(bob->call("recvbitmap 4"), "ok err=0 hash=" + bitmapHash);

  // A sound, its wave format and samples compared.
  const std::string made = carol->call("makesound 2 3000 7");
  const std::string soundHash = field(made, "hash");
  ASSERT_EQ(field(made, "err"), "0") << made;
  ASSERT_NE(soundHash, "0");
  EXPECT_EQ(carol->call("send 0 sound 2 1"), "ok err=0");
  m = bob->call(wait);
  EXPECT_EQ(field(m, "type"), "7") << m;
  EXPECT_EQ(bob->call("recvsound 5"), "ok err=0 hash=" + soundHash);

  // A mesh, its vertex format and vertices compared.
  const std::string meshMade = carol->call("makemesh 3 5");
  const std::string meshHash = field(meshMade, "hash");
  ASSERT_EQ(field(meshMade, "err"), "0") << meshMade;
  ASSERT_NE(meshHash, "0");
  EXPECT_EQ(carol->call("send 0 mesh 3 1"), "ok err=0");
  m = bob->call(wait);
  EXPECT_EQ(field(m, "type"), "8") << m;
  EXPECT_EQ(bob->call("recvmesh 6"), "ok err=0 hash=" + meshHash);
}

TEST(MultiplayerSessions, TenThousandGuaranteedMessagesArriveInOrder) {
  Host host = startHost("Arena Alice 2 1");
  auto bob = joiner(host, "Bob");
  EXPECT_EQ(bob->call("flood 0 10000"), "ok err=0");
  // The answer limit is 120 s because the peer collects all 10000 messages, each wait up to
  // kEventWaitMs, before it prints its single line.
  EXPECT_EQ(host.process->call("expectseq 10000 " + std::to_string(kEventWaitMs), 120000),
            "ok got=10000");
}

TEST(MultiplayerSessions, PlayerEventsInOrderAndNumbersReused) {
  Host host = startHost("Arena Alice 8 1");
  const std::string created = "event created " + std::to_string(kEventWaitMs);
  const std::string destroyed = "event destroyed " + std::to_string(kEventWaitMs);
  auto bob = joiner(host, "Bob");
  // The host numbers players as they appear: Bob gets 1, then Carol 2.
  EXPECT_EQ(field(host.process->call(created), "value"), "1");
  auto carol = joiner(host, "Carol");
  EXPECT_EQ(field(host.process->call(created), "value"), "2");
  // Bob sees Carol arrive, then a player made on Carol's machine.
  EXPECT_EQ(field(bob->call(created), "value"), "1");
  // newplayer answers Dave's number on Carol's own machine, 1.
  EXPECT_EQ(field(carol->call("newplayer Dave"), "n"), "1");
  EXPECT_EQ(field(bob->call(created), "value"), "2");
  EXPECT_EQ(field(host.process->call(created), "value"), "3");

  // Bob leaves: his number is reported, and freed once a listing no longer shows him.
  EXPECT_EQ(bob->call("free"), "ok exists=0");
  EXPECT_EQ(field(host.process->call(destroyed), "value"), "1");
  // By the rule above, this listing that no longer shows Bob frees his number 1, so it has to come
  // before Erin joins.
  EXPECT_EQ(host.process->call("players"),
            "ok count=3|Alice,4,1,1,1|Carol,2,3,0,0|Dave,3,4,0,0");
  auto erin = joiner(host, "Erin");
  EXPECT_EQ(field(host.process->call(created), "value"), "1");  // the lowest free number

  // Carol destroys her second player; the others hear of it.
  EXPECT_EQ(carol->call("freeplayer 1"), "ok err=0");
  EXPECT_EQ(field(host.process->call(destroyed), "value"), "3");
  // Erin meets Dave first through his departure: he takes her first number.
  EXPECT_EQ(field(erin->call(destroyed), "value"), "1");
}

TEST(MultiplayerSessions, HostKilledMigratesToFirstJoiner) {
  // Shorter 1500 ms timeouts let the others notice the loss of the host sooner.
  Host host = startHost("Arena Alice 4 1", 1500);
  auto bob = joiner(host, "Bob", 1500);
  auto carol = joiner(host, "Carol", 1500);
  // Read while Alice is still listed, so it can be compared with the destroyed event after the
  // kill.
  const int aliceAtCarol = numberOf(*carol, "Alice");
  host.process->kill();

  // Bob, the first joiner, takes over hosting; Carol's check with limit 0 shows she does not.
  EXPECT_EQ(bob->call("event hosting " + std::to_string(kEventWaitMs)), "ok value=1 exists=1");
  EXPECT_EQ(carol->call("event destroyed " + std::to_string(kEventWaitMs)),
            "ok value=" + std::to_string(aliceAtCarol) + " exists=1");
  EXPECT_EQ(carol->call("event hosting 0"), "ok value=0 exists=1");

  EXPECT_EQ(bob->call("send 0 int 42"), "ok err=0");
  std::string m = carol->call("wait " + std::to_string(kEventWaitMs));
  EXPECT_EQ(field(m, "int"), "42") << m;
  EXPECT_EQ(carol->call("send 0 int 43"), "ok err=0");
  m = bob->call("wait " + std::to_string(kEventWaitMs));
  EXPECT_EQ(field(m, "int"), "43") << m;
  // The new host answers listings and keeps both players.
  const std::string players = bob->call("players");
  EXPECT_EQ(field(players, "count").substr(0, 1), "2") << players;
  EXPECT_NE(players.find("|Carol,"), std::string::npos) << players;
}

TEST(MultiplayerSessions, ClientServerSessionIsLostWithItsHost) {
  // Session type 2 as the last create argument: with its host killed, no one takes over, and Bob's
  // session is reported lost and no longer exists.
  Host host = startHost("Arena Alice 4 2", 1500);
  auto bob = joiner(host, "Bob", 1500);
  host.process->kill();
  EXPECT_EQ(bob->call("event lost " + std::to_string(kEventWaitMs)), "ok value=1 exists=0");
  EXPECT_EQ(bob->call("event lost 0"), "ok value=0 exists=0");
}

TEST(MultiplayerSessions, JoinerBeyondTheMaximumIsRefused) {
  Host host = startHost("Arena Alice 2 1");
  auto bob = joiner(host, "Bob");
  PeerProcess carol;
  ASSERT_EQ(carol.call(testSettings(host.discovery)), "ok");
  EXPECT_EQ(carol.call("sessions"), "ok count=1|Arena (2/2),2,2,0,0");
  // Refused without an error: a warning code and no game.
  EXPECT_EQ(carol.call("join 1 Carol"), "ok err=0 warn=8518 exists=0");
  EXPECT_EQ(carol.call("join 2 Carol"), "ok err=0 warn=8505 exists=0");  // no second session
  // After the refusals DefaultNetGame still works and makes Carol's own session.
  EXPECT_EQ(carol.call("default Other Carol 3 1"), "ok n=1 exists=1");  // made its own
}

TEST(MultiplayerSessions, GarbageAtTheHostsPortsChangesNothing) {
  Host host = startHost("Arena Alice 4 1");
  auto bob = joiner(host, "Bob");
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  // A fixed seed sends the same junk on every run.
  std::mt19937 random(1234);
  for (int port : {host.discovery, host.game}) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(std::uint16_t(port));
    for (int i = 0; i < 500; ++i) {
      // Lengths from 0 to 1399 bytes, each byte random.
      std::string junk(random() % 1400, '\0');
      for (char& c : junk) c = char(random());
      // Some start like our own datagrams, to reach deeper into the parsers.
      if (i % 3 == 0 && junk.size() > 4) junk.replace(0, 4, "VXLQ");
      sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }
  close(fd);
  // A message still goes through and the listing is unchanged, so the junk neither broke the
  // session nor added a player.
  EXPECT_EQ(bob->call("send 0 int 99"), "ok err=0");
  const std::string m = host.process->call("wait " + std::to_string(kEventWaitMs));
  EXPECT_EQ(field(m, "int"), "99") << m;
  EXPECT_EQ(bob->call("sessions"), "ok count=1|Arena (2/4),2,4,0,0");
}

}  // namespace
}  // namespace vexlor::testing
