// The session layer inside one process: its wire format, and a host that meets strangers
// speaking ENet (a raw client of the test's own) beside a well-behaved member.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "platform/net/protocol.h"
#include "platform/net/session.h"

namespace vexlor::platform::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Byte i is seed + i, wrapping modulo 256. For example, guid(1) is bytes 1..16 and guid(2) is
// bytes 2..17, so nearby seeds still give different ids.
Guid guid(std::uint8_t seed) {
  Guid g;
  for (int i = 0; i < 16; ++i) g.bytes[i] = std::uint8_t(seed + i);
  return g;
}

TEST(SessionWire, EveryPacketDecodesWholeAndNoCutOrGrowthDoes) {
  const WirePlayer alice{1, 0, 0, "Alice"}, bob{2, 0x0100007F, 4000, "Bob"};
  struct Case {
    const char* what;
    Bytes bytes;
    bool openEnded;  // a payload follows, so longer is still valid
  };
  const Case cases[] = {
      {"hello", encodeHello(guid(1), guid(2), "Bob"), false},
      {"rejoin", encodeRejoin(guid(1), guid(2), 99, {2, 5}), false},
      {"create player", encodeCreatePlayer(7, "Dave"), false},
      {"destroy player", encodeDestroyPlayer(4), false},
      {"welcome", encodeWelcome(2, 99, 1, 4, {alice, bob}), false},
      {"refused", encodeRefused(RefuseReason::Full), false},
      {"player added", encodePlayerAdded(bob, 7), false},
      {"player removed", encodePlayerRemoved(2), false},
      {"create refused", encodeCreateRefused(7), false},
      {"send", encodeSend(0, "abc", 3), true},
      {"deliver", encodeDeliver(2, 0, "abc", 3), true},
  };
  const WireLimits limits;
  for (const Case& c : cases) {
    Packet p;
    EXPECT_TRUE(decodePacket(c.bytes.data(), c.bytes.size(), limits, p)) << c.what;
    // An open-ended packet here carries the 3-byte payload "abc". Only cuts that leave less than
    // its header must fail, so lengths from size − 3 upward are not tested. A fixed packet must
    // fail at every shorter length.
    const std::size_t shortest = c.openEnded ? c.bytes.size() - 3 : c.bytes.size();
    for (std::size_t n = 0; n < shortest; ++n)
      EXPECT_FALSE(decodePacket(c.bytes.data(), n, limits, p)) << c.what << " cut to " << n;
    // One extra zero byte is rejected by fixed packets. An open-ended packet takes it as part of
    // its payload.
    Bytes longer = c.bytes;
    longer.push_back(0);
    EXPECT_EQ(decodePacket(longer.data(), longer.size(), limits, p), c.openEnded) << c.what;
  }

  Packet p;
  const Bytes welcome = encodeWelcome(2, 99, 1, 4, {alice, bob});
  ASSERT_TRUE(decodePacket(welcome.data(), welcome.size(), limits, p));
  ASSERT_EQ(p.players.size(), 2u);
  EXPECT_EQ(p.players[1].name, "Bob");
  EXPECT_EQ(p.players[1].port, 4000);
  WireLimits tight;
  tight.maxPlayers = 1;
  tight.maxNameLength = 4;
  // The welcome lists two players, which is more than maxPlayers 1.
  EXPECT_FALSE(decodePacket(welcome.data(), welcome.size(), tight, p)) << "too many players";
  const Bytes longName = encodeHello(guid(1), guid(2), "Alexandra");
  // "Alexandra" has 9 characters, which is more than maxNameLength 4.
  EXPECT_FALSE(decodePacket(longName.data(), longName.size(), tight, p)) << "name too long";
  const Bytes zeroInName = encodeHello(guid(1), guid(2), std::string("a\0b", 3));
  // A name with an embedded zero byte is refused even under the default limits.
  EXPECT_FALSE(decodePacket(zeroInName.data(), zeroInName.size(), limits, p));
  // The first byte is the packet kind, the same byte Stranger::heard compares. 99 must not decode
  // as any kind.
  const Bytes unknown{99, 0, 0, 0, 0};
  EXPECT_FALSE(decodePacket(unknown.data(), unknown.size(), limits, p));
  tight.maxPayload = 2;
  const Bytes send = encodeSend(0, "abc", 3);
  // The 3-byte payload is larger than maxPayload 2.
  EXPECT_FALSE(decodePacket(send.data(), send.size(), tight, p)) << "payload over the limit";

  DiscoveryAnswer a;
  a.application = guid(1);
  a.instance = guid(3);
  a.nonce = 5;
  a.gamePort = 4000;
  a.players = 2;
  a.maxPlayers = 4;
  a.name = "Arena";
  const Bytes answer = encodeAnswer(a);
  DiscoveryAnswer back;
  ASSERT_TRUE(decodeAnswer(answer.data(), answer.size(), limits, back));
  EXPECT_EQ(back.name, "Arena");
  for (std::size_t n = 0; n < answer.size(); ++n)
    EXPECT_FALSE(decodeAnswer(answer.data(), n, limits, back)) << n;
  a.players = 5;  // more players than seats
  const Bytes crowded = encodeAnswer(a);
  // 5 players is more than the 4 maxPlayers, so the answer is refused.
  EXPECT_FALSE(decodeAnswer(crowded.data(), crowded.size(), limits, back));
}

// A raw ENet client: what a stranger on the network can say.
class Stranger {
 public:
  explicit Stranger(std::uint16_t port) {
    enet_initialize();
    // Creates a client host with no bound address, one peer slot, two channels and no bandwidth
    // limits. It then connects to the session's game port on loopback.
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address{0, port};
    enet_address_set_host_ip(&address, "127.0.0.1");
    peer_ = enet_host_connect(host_, &address, 2, 0);
    // connected_ is true only if ENet reports the connection within serviceUntil's 15 seconds.
    connected_ = serviceUntil([&](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_CONNECT; });
  }
  ~Stranger() { enet_host_destroy(host_); }

  bool connected() const { return connected_; }
  void say(const Bytes& bytes) {
    // Sends reliably on channel 0. The flush pushes the packet out now, not at the next service
    // call.
    enet_peer_send(peer_, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }
  // Waits for the host to hang up; packets that arrive meanwhile are kept.
  bool hungUp() {
    return serviceUntil([](const ENetEvent& e) { return e.type == ENET_EVENT_TYPE_DISCONNECT; });
  }
  bool heard(PacketKind kind) {
    return serviceUntil([&](const ENetEvent& e) {
      return e.type == ENET_EVENT_TYPE_RECEIVE && e.packet->dataLength > 0 &&
             e.packet->data[0] == std::uint8_t(kind);
    });
  }

 private:
  // Polls in 20 ms slices for up to 15 seconds. Each received packet is freed after the predicate
  // has looked at it, because ENet leaves received packets to the receiver. Returns true on a
  // match. It returns false on a disconnect that did not match, since the single peer can send
  // nothing more, or on timeout.
  bool serviceUntil(const std::function<bool(const ENetEvent&)>& done) {
    const auto end = Clock::now() + std::chrono::seconds(15);
    ENetEvent e;
    while (Clock::now() < end) {
      if (enet_host_service(host_, &e, 20) <= 0) continue;
      const bool hit = done(e);
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      if (hit) return true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) return false;
    }
    return false;
  }
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
};

class SessionStrangers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The actual port is read back afterwards through discoveryPort() and given to the joiner's
    // settings.
    settings.discoveryPort = 0;
    settings.discoveryWaitMs = 300;
    settings.connectTimeoutMs = 5000;
    settings.peerTimeoutMs = 5000;
    // The payload check given to the host. Empty payloads and payloads that start with 0xEE count
    // as bad, which the "a bad payload" case relies on.
    host = std::make_unique<Session>(app, settings, [](const std::uint8_t* d, std::size_t n) {
      return n >= 1 && d[0] != 0xEE;  // the test's own rule for a bad payload
    });
    ASSERT_TRUE(host->host("Arena", "Alice", 8, SessionKind::Migrating));
    SessionSettings joinSettings = settings;
    joinSettings.discoveryPort = host->discoveryPort();
    const auto found = discoverSessions(app, "127.0.0.1", joinSettings);
    ASSERT_EQ(found.size(), 1u);
    info = found[0];
    EXPECT_EQ(info.port, host->gamePort());
    member = std::make_unique<Session>(app, joinSettings);
    // The host's own player is 1 and Bob becomes 2. Any later arrival gets 3 or higher.
    ASSERT_EQ(member->join(info, "Bob"), JoinResult::Joined);
    EXPECT_EQ(member->ownPlayer(), 2u);
    // Takes the host's event for Bob now, so each test starts with no event pending from setup.
    expectEvent(*host, EventKind::PlayerCreated, 2);
  }

  // Polls every 2 ms for up to 15 seconds. On timeout it returns a made-up SessionLost for player
  // 0xDEAD, so the caller's checks fail with a visible value instead of hanging.
  static Event next(Session& s) {
    const auto end = Clock::now() + std::chrono::seconds(15);
    Event e;
    while (Clock::now() < end) {
      if (s.take(e)) return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    e.kind = EventKind::SessionLost;
    e.player = 0xDEAD;
    return e;
  }
  static void expectEvent(Session& s, EventKind kind, std::uint32_t player) {
    const Event e = next(s);
    EXPECT_EQ(int(e.kind), int(kind));
    EXPECT_EQ(e.player, player);
  }
  // The member and the host still talk both ways.
  void stillTalking(std::uint8_t tag) {
    const std::uint8_t payload[2] = {tag, 1};
    ASSERT_TRUE(member->send(1, payload, 2, true));
    Event e = next(*host);
    EXPECT_EQ(int(e.kind), int(EventKind::Message));
    EXPECT_EQ(e.from, 2u);
    EXPECT_EQ(Bytes(e.data.begin(), e.data.end()), Bytes(payload, payload + 2));
    // The host's send to 0 must reach the member addressed to its player 2.
    ASSERT_TRUE(host->send(0, payload, 2, false));
    e = next(*member);
    EXPECT_EQ(e.from, 1u);
    EXPECT_EQ(e.to, 2u);
  }

  Guid app = guid(40);
  SessionSettings settings;
  SessionInfo info;
  std::unique_ptr<Session> host, member;
};

TEST_F(SessionStrangers, ThoseWhoBreakTheProtocolAreHungUpOn) {
  const Bytes hello = encodeHello(app, info.instance, "Eve");
  struct Case {
    const char* what;
    std::vector<Bytes> says;
  };
  const Case cases[] = {
      {"garbage first", {Bytes{0xFF, 1, 2, 3}}},
      {"a message before hello", {encodeSend(0, "x", 1)}},
      {"a hello cut short", {Bytes(hello.begin(), hello.end() - 1)}},
      {"a host's packet", {hello, encodeDeliver(1, 2, "x", 1)}},
      {"a bad payload", {hello, encodeSend(2, "\xEE", 1)}},
      {"a second hello", {hello, hello}},
  };
  // Player ids grow with each accepted stranger and are not handed out again, starting after Bob's
  // 2.
  std::uint32_t nextId = 3;
  for (const Case& c : cases) {
    // Each case uses a fresh connection. The stranger goes out of scope, and its host is
    // destroyed, before the next case.
    Stranger eve(host->gamePort());
    ASSERT_TRUE(eve.connected()) << c.what;
    for (const Bytes& b : c.says) eve.say(b);
    EXPECT_TRUE(eve.hungUp()) << c.what;
    // Only cases whose first packet is a valid hello create a player. Both sessions then see it
    // created and destroyed, in that order.
    if (c.says.size() > 1) {  // its hello made a player, who is gone again
      expectEvent(*member, EventKind::PlayerCreated, nextId);
      expectEvent(*member, EventKind::PlayerDestroyed, nextId);
      expectEvent(*host, EventKind::PlayerCreated, nextId);
      expectEvent(*host, EventKind::PlayerDestroyed, nextId);
      ++nextId;
    }
    // After each hang-up, the member's link to the host must still work both ways.
    stillTalking(std::uint8_t(nextId));
  }
}

TEST_F(SessionStrangers, TheHostNamesTheSenderAndGuardsTheSession) {
  // Another application's hello is turned away.
  Stranger other(host->gamePort());
  other.say(encodeHello(guid(99), info.instance, "Mallory"));
  EXPECT_TRUE(other.heard(PacketKind::Refused));
  EXPECT_TRUE(other.hungUp());

  // A member cannot destroy another machine's player, and whatever it sends comes from
  // its own player.
  Stranger eve(host->gamePort());
  eve.say(encodeHello(app, info.instance, "Eve"));
  ASSERT_TRUE(eve.heard(PacketKind::Welcome));
  expectEvent(*member, EventKind::PlayerCreated, 3);
  expectEvent(*host, EventKind::PlayerCreated, 3);
  // Destroying player 2 is ignored. Eve's send names player 2 as sender, but it arrives from 3.
  // The member's next event is that message, not a PlayerDestroyed, and it still counts 3 players.
  eve.say(encodeDestroyPlayer(2));
  eve.say(encodeSend(2, "hi", 2));
  const Event e = next(*member);
  EXPECT_EQ(int(e.kind), int(EventKind::Message));
  EXPECT_EQ(e.from, 3u);
  EXPECT_EQ(Bytes(e.data.begin(), e.data.end()), Bytes({'h', 'i'}));
  EXPECT_EQ(member->players().size(), 3u);

  // Coming back as a member after a migration that never happened is refused.
  Stranger liar(host->gamePort());
  // The host hangs up on a rejoin that claims player 2 while no migration has taken place. The
  // member link still works afterwards.
  liar.say(encodeRejoin(app, info.instance, 0, {2}));
  EXPECT_TRUE(liar.hungUp());
  stillTalking(9);
}

// A message to everyone has two receivers on each machine here: the first takes over the
// packet the message arrived in, the second gets its own copy. Large enough to arrive in
// fragments, and sent as a head and a body as the engine sends its messages.
using SessionPayloads = SessionStrangers;

TEST_F(SessionPayloads, ALargeMessageReachesEveryPlayerOfAMachineWhole) {
  // createPlayer returns 0 on failure, which is why each id is checked to be nonzero.
  const std::uint32_t alice2 = host->createPlayer("Alice2");
  ASSERT_NE(alice2, 0u);
  expectEvent(*member, EventKind::PlayerCreated, alice2);
  const std::uint32_t bob2 = member->createPlayer("Bob2");
  ASSERT_NE(bob2, 0u);
  expectEvent(*host, EventKind::PlayerCreated, bob2);

  Bytes big(200000);
  // Byte i is (i × 31 + 7) modulo 256, so a fragment placed at the wrong offset changes the bytes.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 31 + 7);
  // Takes one event per expected receiver. Each must be a message from the given player carrying
  // the whole payload. The receivers are compared as a set, so their order of arrival is not
  // fixed.
  auto expectArrivals = [&](Session& at, std::uint32_t from, std::set<std::uint32_t> receivers) {
    std::set<std::uint32_t> got;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
      const Event e = next(at);
      ASSERT_EQ(int(e.kind), int(EventKind::Message));
      EXPECT_EQ(e.from, from);
      EXPECT_TRUE(Bytes(e.data.begin(), e.data.end()) == big) << "to " << e.to;
      got.insert(e.to);
    }
    EXPECT_EQ(got, receivers);
  };

  // The message goes to 0 as an 8-byte head plus the 199,992-byte rest. The sender's own player 2
  // is not among the receivers.
  ASSERT_TRUE(member->send(0, big.data(), 8, big.data() + 8, big.size() - 8, true));
  expectArrivals(*host, 2, {1, alice2});
  expectArrivals(*member, 2, {bob2});  // relayed back to the sender's other player

  // From the host, player 1 is the sender and is left out, while both of the member's players
  // receive the message.
  ASSERT_TRUE(host->send(0, big.data(), big.size(), true));
  expectArrivals(*host, 1, {alice2});
  expectArrivals(*member, 1, {2, bob2});
  stillTalking(5);
}

}  // namespace
}  // namespace vexlor::platform::net
