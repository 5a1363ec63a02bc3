// Multiplayer sessions over ENet: one session per Session object, hosted or joined, with
// discovery, host-given player ids, player and session events in order, reliable and
// unreliable messages to one player or everyone, and host migration.
//
// Shape of a session: a star. Every member keeps one ENet connection to the host; the
// host gives every player a 32-bit id (its own first player is id 1), tells every member
// of each player created or destroyed, and relays messages. The host, not the packet,
// decides who sent a message: the sender is the first player of the machine it came from.
// With migration, every member also knows each player's machine address; when the host
// leaves or dies, the machine whose player joined first (lowest id) becomes host and the
// others connect to it and prove who they are (session key, their ids, the address the
// old host knew them by). Without migration the session ends for every member.
//
// Discovery: a host answers queries on a UDP port of its own (SessionSettings) with the
// session's instance id, name, player counts and ENet port. Queries and answers carry the
// application id, so only sessions of the same application are found.
//
// Threads: each active Session runs one network thread. It waits on the ENet socket and
// the discovery socket, services ENet (connections, resends, pings, relaying), answers
// discovery queries, runs the session's timers, and appends received messages and events
// to the session's queue. It touches only the Session's own state: the ENet host and its
// peers, the player table, the machine list, the event queue and its byte counts, all
// guarded by the session's one mutex, which every call from the engine thread takes too.
// Sends go out at once on the caller's thread. take() on an empty queue services the
// socket itself when the lock is free, and awaitArrival() sleeps on the socket and services
// it when a datagram comes, until something is queued or the session's wait timer ticks
// (it ticks every wait period only while the program waits in a loop, so no wait sets a
// kernel timer of its own; the network thread stops it once the program stops waiting).
// While the engine thread waits there (or did within two milliseconds) the network thread
// leaves the ENet socket alone (it still answers discovery and runs the timers), so the two
// do not wake for the same datagram. Three atomics are read without the lock: the queue's
// length, the engine's waiting flag and the time it last waited.
// The queue is bounded by SessionSettings::maxQueuedBytes per sending peer. The thread
// never calls back into the engine.
//
// Addresses are IPv4: the ENet this builds on carries IPv4 addresses only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/protocol.h"

namespace vexlor::platform::net {

struct SessionSettings {
  // UDP port a host answers discovery queries on, and queries are sent to. A host given 0
  // takes any free port (see Session::discoveryPort).
  std::uint16_t discoveryPort = 29016;
  // ENet port of a hosted session; 0 takes any free port (announced by discovery).
  std::uint16_t gamePort = 0;
  // Where a listing without an address sends its query: empty means every interface's
  // broadcast address and the loopback network; otherwise one address.
  std::string broadcastAddress;
  // How long a listing waits for answers.
  int discoveryWaitMs = 1000;
  // How long joining waits for the host's answer.
  int connectTimeoutMs = 5000;
  // A peer silent this long is taken as gone (its death is noticed after this).
  int peerTimeoutMs = 10000;
  // Largest message payload accepted or sent.
  std::size_t maxMessageBytes = std::size_t(64) << 20;
  // Received bytes from one peer that may wait for the program; a peer that goes beyond
  // it with a guaranteed message is disconnected, unguaranteed ones are dropped.
  std::size_t maxQueuedBytes = std::size_t(256) << 20;
  std::size_t maxNameLength = 255;
  int maxPlayers = 255;
};

enum class SessionKind : std::uint8_t {
  Plain = 0,         // the session ends when its host goes
  Migrating = 1,     // the host moves to the member that joined first
  ClientServer = 2,  // the session ends when its host goes
};

struct SessionInfo {
  Guid instance;
  std::string name;
  int players = 0;
  int maxPlayers = 0;
  std::uint32_t ip = 0;  // network order
  std::uint16_t port = 0;
};

struct PlayerInfo {
  std::uint32_t id = 0;
  std::string name;
  bool local = false;
};

enum class EventKind { Message, PlayerCreated, PlayerDestroyed, SessionLost, NowHosting };

// A message's bytes, kept in the buffer they arrived in: a message goes from the socket to
// the program without being copied on the way. Move-only; frees its buffer when destroyed.
class Payload {
 public:
  Payload() = default;
  Payload(const void* bytes, std::size_t size);  // a copy of the bytes
  ~Payload() { clear(); }
  Payload(Payload&& other) noexcept { *this = std::move(other); }
  Payload& operator=(Payload&& other) noexcept;
  Payload(const Payload&) = delete;
  Payload& operator=(const Payload&) = delete;

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  // Keeps size bytes from offset on (both within what it holds).
  void narrow(std::size_t offset, std::size_t size);
  void clear();  // frees the buffer

 private:
  friend class Session;  // its network code hands over the packets that arrive
  void* buffer_ = nullptr;  // the packet the bytes arrived in
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

struct Event {
  EventKind kind = EventKind::Message;
  std::uint32_t from = 0;    // Message: sender id
  std::uint32_t to = 0;      // Message: receiving local player id
  std::uint32_t player = 0;  // PlayerCreated, PlayerDestroyed
  Payload data;
};

enum class JoinResult { Joined, Full, Failed };

// Checks a message payload before it is queued or relayed. A host disconnects a member
// whose payload fails it; a member drops such a payload.
using PayloadCheck = std::function<bool(const std::uint8_t* data, std::size_t size)>;

// Lists the sessions of an application. address: empty to broadcast, else "host" or
// "host:port" (the port defaults to settings.discoveryPort). Waits settings.discoveryWaitMs.
std::vector<SessionInfo> discoverSessions(const Guid& application, const std::string& address,
                                          const SessionSettings& settings);

// Parses "host" or "host:port" (a name or a dotted IPv4 address). False when it cannot be
// resolved or the port is not 1 to 65535.
bool resolveAddress(const std::string& text, std::uint16_t defaultPort, std::uint32_t& ip,
                    std::uint16_t& port);

class Session {
 public:
  Session(const Guid& application, const SessionSettings& settings, PayloadCheck check = {});
  ~Session();  // leaves the session
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Creates a session and its first player (id 1). False when the ports cannot be opened.
  bool host(const std::string& game, const std::string& player, int maxPlayers,
            SessionKind kind);
  // Joins a listed session as a new player; blocks until the host answers or the connect
  // timeout passes.
  JoinResult join(const SessionInfo& session, const std::string& player);
  // Leaves: the host tells its members (who migrate or lose the session), a member tells
  // the host. Waits briefly for the goodbye to be delivered.
  void leave();

  // Another player on this machine; blocks for the host's answer. 0 on failure.
  std::uint32_t createPlayer(const std::string& name);
  // Destroys a player of this machine (the host may destroy any player but its own
  // first). False when refused.
  bool destroyPlayer(std::uint32_t id);

  // Sends from this machine's first player to a player id, or to everyone else (0).
  bool send(std::uint32_t to, const void* payload, std::size_t size, bool reliable);
  // The same for a payload made of a head and a body lying apart (a message header and the
  // data it carries): they are copied once, straight into the packet.
  bool send(std::uint32_t to, const void* head, std::size_t headSize, const void* body,
            std::size_t bodySize, bool reliable);
  // Takes the oldest queued message or event; false when there is none. With the queue
  // empty, the caller services the connection itself when the network thread is not.
  bool take(Event& out);
  // Takes the oldest queued message or event without going to the socket; false when the
  // queue is empty.
  bool takeQueued(Event& out);
  // Sleeps until something is queued or the time passes (an empty queue only), so a
  // program waiting in a loop sleeps instead of spinning. What arrives on the session's
  // socket meanwhile is read on the caller's thread.
  void awaitArrival(int milliseconds);

  std::vector<PlayerInfo> players();
  std::uint32_t ownPlayer();  // 0 when none
  bool hosting();
  bool active();  // hosting or joined, and not lost
  std::uint16_t discoveryPort();
  std::uint16_t gamePort();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vexlor::platform::net
