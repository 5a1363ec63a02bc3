#include "platform/net/session.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <new>

#include "platform/net/discovery_socket.h"

namespace vexlor::platform::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;
// The machine key of the current host's players, as members record them.
constexpr std::uint64_t kHostMachine = 0;

// Set on a session's network thread.
thread_local bool tNetworkThread = false;

void initializeEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

std::uint64_t machineKey(std::uint32_t ip, std::uint16_t port) {
  return (std::uint64_t(ip) << 16) | port;
}

std::uint64_t peerKey(const ENetPeer* peer) {
  return machineKey(peer->address.host, peer->address.port);
}

ENetPacket* makePacket(const std::vector<std::uint8_t>& bytes, bool reliable) {
  return enet_packet_create(bytes.data(), bytes.size(),
                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

// A payload as it is handed to the session: up to two pieces lying apart (a message
// header and the data it carries), copied once, into whatever carries them on.
struct Pieces {
  const std::uint8_t* head = nullptr;
  std::size_t headSize = 0;
  const std::uint8_t* body = nullptr;
  std::size_t bodySize = 0;

  std::size_t size() const { return headSize + bodySize; }
  void copyTo(std::uint8_t* out) const {
    if (headSize) std::memcpy(out, head, headSize);
    if (bodySize) std::memcpy(out + headSize, body, bodySize);
  }
};

std::uint64_t randomKey() {
  std::random_device rd;
  return (std::uint64_t(rd()) << 32) ^ rd();
}

}  // namespace

struct Session::Impl {
  struct Player {
    std::string name;
    std::uint64_t machine = 0;  // kHostMachine for the host's players
    bool local = false;
  };
  // A member's machine, as the host keeps it.
  struct Machine {
    ENetPeer* peer = nullptr;  // null while waiting for it to come back after a migration
    std::vector<std::uint32_t> players;  // in creation order: the first one speaks
    std::vector<ENetPacket*> held;       // packets for it while it has no connection
  };
  struct Queued {
    Event event;
    std::uint64_t source = 0;  // whose bytes it counts against (0: this machine's own)
  };
  enum class Phase { Idle, Connecting, Joined, Hosting, Rejoining, Lost };
  enum class JoinAnswer { Waiting, Welcomed, Full, Refused };

  Guid application;
  SessionSettings settings;
  PayloadCheck check;
  WireLimits limits;

  std::mutex mutex;
  std::condition_variable changed;
  std::thread thread;
  std::atomic<bool> stopping{false};
  int wakeFd = -1;
  int enetFd = -1;  // the ENet socket, fixed while the thread runs
  int arrivalFd = -1;                   // signalled on queueing while the engine waits
  // Ends the engine thread's waits on the socket: while the program waits in a loop it
  // ticks once per wait period (see awaitArrival). Set under the mutex.
  int waitTimerFd = -1;
  int waitTimerPeriodMs = 0;  // 0: stopped
  std::atomic<bool> engineWaiting{false};
  std::atomic<Clock::rep> engineWaitedAt{0};  // when the engine thread last stopped waiting

  // Guarded by mutex from here on.
  ENetHost* enet = nullptr;
  std::atomic<int> discoveryFd{-1};  // read by the network thread without the lock
  std::uint16_t boundDiscoveryPort = 0;
  Phase phase = Phase::Idle;
  bool leaving = false;
  SessionKind kind = SessionKind::Plain;
  Guid instance;
  std::string gameName;
  int maxPlayers = 0;
  std::uint64_t sessionKey = 0;
  std::uint32_t nextId = 1;
  std::map<std::uint32_t, Player> players;
  std::vector<std::uint32_t> ownIds;  // this machine's players, first one speaks

  // Member side.
  ENetPeer* hostPeer = nullptr;
  JoinAnswer joinAnswer = JoinAnswer::Waiting;
  std::string joinName;
  std::vector<ENetPacket*> held;  // sends waiting for the new host
  std::uint32_t nextTag = 1;
  std::map<std::uint32_t, std::uint32_t> createAnswers;  // tag -> id (0 refused)

  // Host side.
  std::map<std::uint64_t, Machine> machines;
  std::map<ENetPeer*, Clock::time_point> greeting;  // connected, no hello yet
  Clock::time_point rejoinDeadline{};

  std::uint64_t handedToEnet = 0;  // packets and connects given to ENet, for serviceHere
  ENetPacket* arriving = nullptr;  // the packet being handled, until the queue takes it over

  std::deque<Queued> queue;
  std::atomic<std::size_t> queued{0};  // queue.size(), readable without the lock
  std::map<std::uint64_t, std::size_t> queuedBytes;

  Impl(const Guid& app, const SessionSettings& s, PayloadCheck c)
      : application(app), settings(s), check(std::move(c)) {
    limits.maxNameLength = std::min<std::size_t>(s.maxNameLength, 255);
    limits.maxPlayers = std::size_t(std::clamp(s.maxPlayers, 1, 65535));
    limits.maxPayload = s.maxMessageBytes;
  }

  // ---- Set-up and tear-down ------------------------------------------------------

  // players: the session's maximum. Every member may become host, so each has room for
  // every player's machine plus a few strangers still greeting; no more, since ENet walks
  // every slot on every service.
  bool openEnet(std::uint16_t port, int players) {
    initializeEnet();
    ENetAddress address{ENET_HOST_ANY, port};
    const std::size_t slots = std::size_t(std::clamp(players, 2, settings.maxPlayers)) + 4;
    enet = enet_host_create(&address, slots, 2, 0, 0);
    if (!enet) return false;
    enet->maximumPacketSize = settings.maxMessageBytes + 64;
    enet->maximumWaitingData = settings.maxMessageBytes * 2 + 4096;
    return true;
  }

  void startThread() {
    stopping = false;
    enetFd = enet->socket;
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    arrivalFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    waitTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    waitTimerPeriodMs = 0;
    thread = std::thread([this] { run(); });
  }

  void wake() {
    if (wakeFd >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
    }
  }

  // Stops the thread and frees everything; the caller does not hold the mutex.
  void shutDown() {
    if (thread.joinable()) {
      stopping = true;
      wake();
      thread.join();
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (wakeFd >= 0) close(wakeFd);
    wakeFd = -1;
    if (arrivalFd >= 0) close(arrivalFd);
    arrivalFd = -1;
    if (waitTimerFd >= 0) close(waitTimerFd);
    waitTimerFd = -1;
    waitTimerPeriodMs = 0;
    for (auto& [key, m] : machines)
      for (ENetPacket* p : m.held) enet_packet_destroy(p);
    machines.clear();
    for (ENetPacket* p : held) enet_packet_destroy(p);
    held.clear();
    if (enet) enet_host_destroy(enet);
    enet = nullptr;
    hostPeer = nullptr;
    greeting.clear();
    if (discoveryFd >= 0) close(discoveryFd);
    discoveryFd = -1;
    phase = Phase::Idle;
    players.clear();
    ownIds.clear();
    queue.clear();
    queued = 0;
    queuedBytes.clear();
  }

  // Starts the wait timer ticking every periodMs, or stops it (0). The caller holds the
  // mutex.
  void setWaitTimer(int periodMs) {
    if (waitTimerFd < 0 || waitTimerPeriodMs == periodMs) return;
    itimerspec t{};
    t.it_value.tv_sec = periodMs / 1000;
    t.it_value.tv_nsec = long(periodMs % 1000) * 1000000;
    t.it_interval = t.it_value;
    if (timerfd_settime(waitTimerFd, 0, &t, nullptr) == 0) waitTimerPeriodMs = periodMs;
  }

  void applyTimeouts(ENetPeer* peer) {
    const int t = std::max(settings.peerTimeoutMs, 100);
    enet_peer_timeout(peer, 0, enet_uint32(t), enet_uint32(t));
    enet_peer_ping_interval(peer, enet_uint32(std::clamp(t / 4, 50, 500)));
  }

  // ---- The network thread ----------------------------------------------------------

  // The engine thread is waiting on the socket now, or did within the last two
  // milliseconds and has nothing queued: a program asking in a loop, which reads what
  // comes itself between its waits. Once it stops asking, or has a queue to work through,
  // the network thread takes the socket back.
  bool engineWaitingLately() const {
    if (engineWaiting.load()) return true;
    // With messages queued the program is busy taking them, not reading the socket.
    if (queued.load() != 0) return false;
    const Clock::rep last = engineWaitedAt.load();
    return last != 0 && Clock::now().time_since_epoch() - Clock::duration(last) <
                            std::chrono::milliseconds(2);
  }

  void run() {
    tNetworkThread = true;
    while (!stopping) {
      // While the engine thread waits on the ENet socket itself (a program asking for
      // messages in a loop), this thread leaves the socket, and the lock, to it: the two
      // would otherwise wake together for every datagram and fight over both, and over
      // two busy cores.
      const bool stepAside = engineWaitingLately();
      pollfd fds[3];
      int count = 0;
      if (!stepAside) fds[count++] = {enetFd, POLLIN, 0};
      int discoveryAt = -1;
      if (const int fd = discoveryFd.load(); fd >= 0) {
        discoveryAt = count;
        fds[count++] = {fd, POLLIN, 0};
      }
      fds[count++] = {wakeFd, POLLIN, 0};
      // ENet's resends and pings need a visit now and then even when nothing arrives.
      poll(fds, nfds_t(count), stepAside ? 5 : 10);
      if (fds[count - 1].revents & POLLIN) {
        std::uint64_t value;
        [[maybe_unused]] ssize_t n = read(wakeFd, &value, sizeof value);
      }
      const bool asked = discoveryAt >= 0 && (fds[discoveryAt].revents & POLLIN);
      std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
      if (asked || !engineWaitingLately())
        lock.lock();
      else if (!lock.try_lock())
        continue;  // the engine thread is at the session; its asking services it
      if (!enet) continue;
      // The program stopped waiting in a loop: its timer need not tick.
      if (waitTimerPeriodMs != 0 && !engineWaitingLately()) setWaitTimer(0);
      if (discoveryFd >= 0 && phase == Phase::Hosting)
        answerQueries(discoveryFd, application, discoveryAnswer());
      if (!engineWaitingLately()) service();
      timers();
      if (enet) enet_host_flush(enet);
      changed.notify_all();
    }
  }

  // One pass over the socket, then every event it produced (without going back to the
  // socket for each one).
  void service() {
    ENetEvent event;
    if (!enet || enet_host_service(enet, &event, 0) <= 0) return;
    handle(event);
    while (enet && enet_host_check_events(enet, &event) > 0) handle(event);
  }

  // A pass over the socket on the engine thread. What handling it gave ENet to send (a
  // relay, an answer) goes out at once; a pass that only read needs no second flush.
  void serviceHere() {
    const std::uint64_t handed = handedToEnet;
    service();
    if (enet && handedToEnet != handed) enet_host_flush(enet);
  }

  DiscoveryAnswer discoveryAnswer() const {
    DiscoveryAnswer a;
    a.application = application;
    a.instance = instance;
    a.gamePort = enet ? enet->address.port : 0;
    a.players = std::uint16_t(players.size());
    a.maxPlayers = std::uint16_t(maxPlayers);
    a.name = gameName;
    return a;
  }

  void handle(ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        onConnect(event.peer);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        onDisconnect(event.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        const bool reliable = (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
        arriving = event.packet;
        Packet packet;
        const bool valid =
            decodePacket(event.packet->data, event.packet->dataLength, limits, packet);
        if (!valid)
          dropPeer(event.peer);
        else if (phase == Phase::Hosting)
          hostReceive(event.peer, packet, reliable);
        else if (event.peer == hostPeer)
          memberReceive(packet, reliable);
        else
          enet_peer_disconnect_now(event.peer, 0);
        if (arriving) enet_packet_destroy(arriving);  // not kept by the queue
        arriving = nullptr;
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  void onConnect(ENetPeer* peer) {
    applyTimeouts(peer);
    if (peer == hostPeer) {
      if (phase == Phase::Connecting)
        send(peer, encodeHello(application, instance, joinName), true);
      else if (phase == Phase::Rejoining)
        send(peer, encodeRejoin(application, instance, sessionKey, ownIds), true);
      return;
    }
    if (phase == Phase::Hosting && !leaving)
      greeting[peer] = Clock::now() + std::chrono::milliseconds(settings.connectTimeoutMs);
    else
      enet_peer_disconnect_now(peer, 0);  // members accept no connections
  }

  void onDisconnect(ENetPeer* peer) {
    greeting.erase(peer);
    if (leaving) return;
    if (phase == Phase::Hosting) {
      const std::uint64_t key = peerKey(peer);
      auto it = machines.find(key);
      if (it != machines.end() && it->second.peer == peer) removeMachine(key);
      return;
    }
    if (peer != hostPeer) return;
    hostPeer = nullptr;
    if (phase == Phase::Connecting) {
      if (joinAnswer == JoinAnswer::Waiting) joinAnswer = JoinAnswer::Refused;
      return;
    }
    if (phase == Phase::Joined) {
      dropMachineOfMember(kHostMachine);
      electHost();
    } else if (phase == Phase::Rejoining) {
      // The chosen machine may not have noticed the old host's death yet and turned us
      // away; it is tried again until the migration window closes (see timers).
      retryAt = Clock::now() + std::chrono::milliseconds(200);
    }
  }

  // A peer that broke the protocol: dropped at once.
  void dropPeer(ENetPeer* peer) {
    enet_peer_disconnect_now(peer, 0);
    onDisconnect(peer);
  }

  void timers() {
    const auto now = Clock::now();
    for (auto it = greeting.begin(); it != greeting.end();) {
      if (now >= it->second) {
        ENetPeer* peer = it->first;
        it = greeting.erase(it);
        enet_peer_disconnect_now(peer, 0);
      } else {
        ++it;
      }
    }
    if (phase == Phase::Rejoining && !hostPeer) {
      if (now >= migrationDeadline) {
        // The chosen machine never took us back: it is gone too.
        dropMachineOfMember(rejoinTarget);
        electHost();
      } else if (now >= retryAt) {
        connectToChosen();
      }
    }
    if (phase == Phase::Hosting && rejoinDeadline != Clock::time_point{} && now >= rejoinDeadline) {
      rejoinDeadline = {};
      std::vector<std::uint64_t> gone;
      for (auto& [key, m] : machines)
        if (!m.peer) gone.push_back(key);
      for (std::uint64_t key : gone) removeMachine(key);
    }
  }

  // ---- Sending -----------------------------------------------------------------------

  void send(ENetPeer* peer, const std::vector<std::uint8_t>& bytes, bool reliable) {
    ++handedToEnet;
    enet_peer_send(peer, reliable ? kReliableChannel : kUnreliableChannel,
                   makePacket(bytes, reliable));
  }

  void sendPacket(ENetPeer* peer, ENetPacket* packet, bool reliable) {
    ++handedToEnet;
    if (enet_peer_send(peer, reliable ? kReliableChannel : kUnreliableChannel, packet) < 0 &&
        packet->referenceCount == 0)
      enet_packet_destroy(packet);
  }

  void toMembers(const std::vector<std::uint8_t>& bytes, std::uint64_t except = ~0ull) {
    for (auto& [key, m] : machines) {
      if (key == except) continue;
      if (m.peer)
        send(m.peer, bytes, true);
      else
        m.held.push_back(makePacket(bytes, true));
    }
  }

  ENetPacket* deliverPacket(std::uint32_t from, std::uint32_t to, const Pieces& payload,
                            bool reliable) {
    ENetPacket* p = enet_packet_create(nullptr, kDeliverHeader + payload.size(),
                                       reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!p) return nullptr;
    p->data[0] = std::uint8_t(PacketKind::Deliver);
    for (int i = 0; i < 4; ++i) {
      p->data[1 + i] = std::uint8_t(from >> (8 * i));
      p->data[5 + i] = std::uint8_t(to >> (8 * i));
    }
    payload.copyTo(p->data + kDeliverHeader);
    return p;
  }

  void deliverTo(Machine& m, std::uint32_t from, std::uint32_t to, const Pieces& payload,
                 bool reliable) {
    ENetPacket* p = deliverPacket(from, to, payload, reliable);
    if (!p) return;
    if (m.peer)
      sendPacket(m.peer, p, reliable);
    else if (reliable)
      m.held.push_back(p);
    else
      enet_packet_destroy(p);
  }

  // Host: hands a message to its receivers. source: the machine it came from (0: ours).
  void route(std::uint32_t from, std::uint64_t source, std::uint32_t to, const Pieces& payload,
             bool reliable) {
    if (to == 0) {
      for (std::uint32_t id : ownIds)
        if (id != from) pushMessage(from, id, payload, reliable, source);
      for (auto& [key, m] : machines) {
        const bool wants = std::any_of(m.players.begin(), m.players.end(),
                                       [&](std::uint32_t id) { return id != from; });
        if (wants) deliverTo(m, from, 0, payload, reliable);
      }
      return;
    }
    auto it = players.find(to);
    if (it == players.end()) return;
    if (it->second.local) {
      pushMessage(from, to, payload, reliable, source);
      return;
    }
    auto m = machines.find(it->second.machine);
    if (m != machines.end()) deliverTo(m->second, from, to, payload, reliable);
  }

  // ---- The queue to the engine thread -------------------------------------------------

  void push(Event event, std::uint64_t source = 0) {
    queuedBytes[source] += event.data.size();
    queue.push_back(Queued{std::move(event), source});
    queued.store(queue.size(), std::memory_order_release);
    // The network thread wakes the engine thread waiting on the socket; the engine thread
    // queues for itself while it reads the socket in its wait.
    if (engineWaiting.load() && tNetworkThread) {
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(arrivalFd, &one, sizeof one);
    }
  }

  void pushEvent(EventKind kind, std::uint32_t player = 0) {
    Event e;
    e.kind = kind;
    e.player = player;
    push(std::move(e));
  }

  // A payload that lies inside the packet being handled takes that packet over (the first
  // time; a second receiver on this machine gets a copy); any other is copied.
  void pushMessage(std::uint32_t from, std::uint32_t to, const Pieces& payload, bool reliable,
                   std::uint64_t source) {
    const std::size_t size = payload.size();
    if (source != 0 && queuedBytes[source] + size > settings.maxQueuedBytes) {
      // The program is not keeping up with this peer. Unguaranteed messages may be lost;
      // a guaranteed one cannot be, so the peer that outran the bound is let go.
      if (reliable) disconnectSource(source);
      return;
    }
    Event e;
    e.kind = EventKind::Message;
    e.from = from;
    e.to = to;
    if (arriving && payload.bodySize == 0 && payload.head >= arriving->data &&
        payload.head + size <= arriving->data + arriving->dataLength) {
      e.data.buffer_ = arriving;
      e.data.data_ = payload.head;
      e.data.size_ = size;
      arriving = nullptr;
    } else {
      e.data = Payload(nullptr, size);
      payload.copyTo(const_cast<std::uint8_t*>(e.data.data()));
    }
    push(std::move(e), source);
  }

  void disconnectSource(std::uint64_t source) {
    if (phase == Phase::Hosting) {
      auto it = machines.find(source);
      if (it != machines.end() && it->second.peer) dropPeer(it->second.peer);
    } else if (hostPeer && peerKey(hostPeer) == source) {
      dropPeer(hostPeer);
    }
  }

  // ---- Host side --------------------------------------------------------------------

  std::vector<WirePlayer> wirePlayers() const {
    std::vector<WirePlayer> out;
    for (const auto& entry : players) out.push_back(wirePlayer(entry.first));
    return out;
  }

  WirePlayer wirePlayer(std::uint32_t id) const {
    const Player& p = players.at(id);
    WirePlayer w;
    w.id = id;
    w.name = p.name;
    if (!p.local) {
      w.ip = std::uint32_t(p.machine >> 16);
      w.port = std::uint16_t(p.machine & 0xFFFF);
    }
    return w;
  }

  // Adds a player of a member's machine and tells everybody; the requester learns it by
  // its tag instead of as an event.
  std::uint32_t addMemberPlayer(std::uint64_t key, const std::string& name, std::uint32_t tag) {
    const std::uint32_t id = nextId++;
    players[id] = Player{name, key, false};
    machines[key].players.push_back(id);
    const WirePlayer w = wirePlayer(id);
    toMembers(encodePlayerAdded(w, 0), key);
    if (tag) send(machines[key].peer, encodePlayerAdded(w, tag), true);
    pushEvent(EventKind::PlayerCreated, id);
    return id;
  }

  void removePlayer(std::uint32_t id, std::uint64_t tellExcept = ~0ull) {
    auto it = players.find(id);
    if (it == players.end()) return;
    const bool local = it->second.local;
    if (!local) {
      auto m = machines.find(it->second.machine);
      if (m != machines.end()) std::erase(m->second.players, id);
    } else {
      std::erase(ownIds, id);
    }
    players.erase(it);
    toMembers(encodePlayerRemoved(id), tellExcept);
    if (!local) pushEvent(EventKind::PlayerDestroyed, id);
  }

  // A member's machine left: its players are destroyed for everybody.
  void removeMachine(std::uint64_t key) {
    auto it = machines.find(key);
    if (it == machines.end()) return;
    const std::vector<std::uint32_t> ids = it->second.players;
    for (ENetPacket* p : it->second.held) enet_packet_destroy(p);
    it->second.held.clear();
    machines.erase(it);
    for (std::uint32_t id : ids) removePlayer(id);
  }

  void hostReceive(ENetPeer* peer, const Packet& packet, bool reliable) {
    const std::uint64_t key = peerKey(peer);
    auto member = machines.find(key);
    const bool known = member != machines.end() && member->second.peer == peer;
    if (!known) {
      if (!greeting.count(peer)) {
        dropPeer(peer);
        return;
      }
      greeting.erase(peer);
      if (packet.kind == PacketKind::Hello)
        greet(peer, packet);
      else if (packet.kind == PacketKind::Rejoin)
        welcomeBack(peer, packet);
      else
        dropPeer(peer);
      return;
    }
    Machine& m = member->second;
    switch (packet.kind) {
      case PacketKind::CreatePlayer:
        if (int(players.size()) >= maxPlayers)
          send(peer, encodeCreateRefused(packet.tag), true);
        else
          addMemberPlayer(key, packet.name, packet.tag);
        break;
      case PacketKind::DestroyPlayer: {
        auto it = players.find(packet.id);
        if (it != players.end() && !it->second.local && it->second.machine == key)
          removePlayer(packet.id, key);
        break;
      }
      case PacketKind::Send:
        if (check && !check(packet.payload, packet.payloadSize)) {
          dropPeer(peer);
          return;
        }
        if (m.players.empty()) return;  // a machine without players has no voice
        route(m.players.front(), key, packet.target, Pieces{packet.payload, packet.payloadSize},
              reliable);
        break;
      default:
        dropPeer(peer);  // only a host sends the other kinds
        break;
    }
  }

  void greet(ENetPeer* peer, const Packet& hello) {
    if (!(hello.application == application) || !(hello.instance == instance)) {
      send(peer, encodeRefused(RefuseReason::WrongSession), true);
      enet_peer_disconnect_later(peer, 0);
      return;
    }
    if (int(players.size()) >= maxPlayers) {
      send(peer, encodeRefused(RefuseReason::Full), true);
      enet_peer_disconnect_later(peer, 0);
      return;
    }
    const std::uint64_t key = peerKey(peer);
    if (machines.count(key)) {  // the same address twice cannot be told apart
      dropPeer(peer);
      return;
    }
    const std::uint32_t id = nextId++;
    Machine& m = machines[key];
    m.peer = peer;
    m.players.push_back(id);
    players[id] = Player{hello.name, key, false};
    send(peer, encodeWelcome(id, sessionKey, std::uint8_t(kind), std::uint16_t(maxPlayers),
                             wirePlayers()),
         true);
    toMembers(encodePlayerAdded(wirePlayer(id), 0), key);
    pushEvent(EventKind::PlayerCreated, id);
  }

  // A member coming back after the host moved here. It must name the session, know its
  // key, and claim exactly the players of the machine at the address it comes from.
  void welcomeBack(ENetPeer* peer, const Packet& rejoin) {
    const std::uint64_t key = peerKey(peer);
    auto it = machines.find(key);
    bool fits = rejoin.application == application && rejoin.instance == instance &&
                rejoin.sessionKey == sessionKey && it != machines.end() && !it->second.peer;
    if (fits) {
      std::vector<std::uint32_t> claimed = rejoin.ids, owned = it->second.players;
      std::sort(claimed.begin(), claimed.end());
      std::sort(owned.begin(), owned.end());
      fits = claimed == owned;
    }
    if (!fits) {
      dropPeer(peer);
      return;
    }
    Machine& m = it->second;
    m.peer = peer;
    send(peer, encodeWelcome(rejoin.ids.front(), sessionKey, std::uint8_t(kind),
                             std::uint16_t(maxPlayers), wirePlayers()),
         true);
    for (ENetPacket* p : m.held)
      sendPacket(peer, p, (p->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
    m.held.clear();
  }

  // ---- Member side ------------------------------------------------------------------

  std::uint64_t rejoinTarget = 0;
  Clock::time_point migrationDeadline{};
  Clock::time_point retryAt{};

  void memberReceive(const Packet& packet, bool reliable) {
    switch (packet.kind) {
      case PacketKind::Welcome:
        if (phase == Phase::Connecting || phase == Phase::Rejoining)
          welcomed(packet);
        else
          dropPeer(hostPeer);
        break;
      case PacketKind::Refused:
        if (phase == Phase::Connecting)
          joinAnswer = packet.reason == RefuseReason::Full ? JoinAnswer::Full : JoinAnswer::Refused;
        break;
      case PacketKind::PlayerAdded: {
        const WirePlayer& w = packet.player;
        if (players.count(w.id)) break;
        const std::uint64_t key = machineKey(w.ip, w.port);
        auto pending = createAnswers.find(packet.tag);
        if (packet.tag != 0 && pending != createAnswers.end()) {
          players[w.id] = Player{w.name, key, true};
          ownIds.push_back(w.id);
          pending->second = w.id;
        } else {
          players[w.id] = Player{w.name, key, false};
          pushEvent(EventKind::PlayerCreated, w.id);
        }
        nextId = std::max(nextId, w.id + 1);
        break;
      }
      case PacketKind::CreateRefused: {
        auto pending = createAnswers.find(packet.tag);
        if (pending != createAnswers.end()) pending->second = 0;
        break;
      }
      case PacketKind::PlayerRemoved: {
        auto it = players.find(packet.id);
        if (it == players.end()) break;
        if (it->second.local) std::erase(ownIds, packet.id);
        players.erase(it);
        pushEvent(EventKind::PlayerDestroyed, packet.id);
        break;
      }
      case PacketKind::Deliver: {
        if (check && !check(packet.payload, packet.payloadSize)) return;
        const std::uint64_t source = peerKey(hostPeer);
        if (packet.target == 0) {
          for (std::uint32_t id : ownIds)
            if (id != packet.id)
              pushMessage(packet.id, id, Pieces{packet.payload, packet.payloadSize}, reliable,
                          source);
        } else if (std::find(ownIds.begin(), ownIds.end(), packet.target) != ownIds.end()) {
          pushMessage(packet.id, packet.target, Pieces{packet.payload, packet.payloadSize},
                      reliable, source);
        }
        break;
      }
      default:
        dropPeer(hostPeer);  // a member's kinds coming from the host
        break;
    }
  }

  void welcomed(const Packet& w) {
    std::set<std::uint32_t> mine;
    if (phase == Phase::Connecting)
      mine.insert(w.id);
    else
      mine.insert(ownIds.begin(), ownIds.end());
    std::map<std::uint32_t, Player> fresh;
    for (const WirePlayer& p : w.players) {
      const bool local = mine.count(p.id) != 0;
      fresh[p.id] = Player{p.name, machineKey(p.ip, p.port), local};
      nextId = std::max(nextId, p.id + 1);
    }
    if (!fresh.count(w.id) || !fresh[w.id].local) {
      dropPeer(hostPeer);
      return;
    }
    if (phase == Phase::Rejoining) {
      // Players the new host no longer knows are gone.
      for (const auto& [id, p] : players)
        if (!fresh.count(id)) pushEvent(EventKind::PlayerDestroyed, id);
    }
    std::erase_if(ownIds, [&](std::uint32_t id) { return !fresh.count(id); });
    if (phase == Phase::Connecting) ownIds = {w.id};
    players = std::move(fresh);
    sessionKey = w.sessionKey;
    kind = SessionKind(w.sessionKind);
    maxPlayers = w.maxPlayers;
    const bool rejoining = phase == Phase::Rejoining;
    phase = Phase::Joined;
    joinAnswer = JoinAnswer::Welcomed;
    if (rejoining) {
      for (ENetPacket* p : held)
        sendPacket(hostPeer, p, (p->flags & ENET_PACKET_FLAG_RELIABLE) != 0);
      held.clear();
    }
  }

  // Forgets every player of a machine, as the host would have told us.
  void dropMachineOfMember(std::uint64_t key) {
    std::vector<std::uint32_t> gone;
    for (const auto& [id, p] : players)
      if (!p.local && p.machine == key) gone.push_back(id);
    for (std::uint32_t id : gone) {
      players.erase(id);
      pushEvent(EventKind::PlayerDestroyed, id);
    }
  }

  void lose() {
    phase = Phase::Lost;
    for (ENetPacket* p : held) enet_packet_destroy(p);
    held.clear();
    pushEvent(EventKind::SessionLost);
  }

  // The host is gone: the machine of the player that joined first takes over, and the
  // others connect to it.
  void electHost() {
    if (kind != SessionKind::Migrating || ownIds.empty()) {
      lose();
      return;
    }
    const Player& chosen = players.begin()->second;  // the lowest id left
    if (chosen.local) {
      becomeHost();
      return;
    }
    rejoinTarget = chosen.machine;
    migrationDeadline = Clock::now() + migrationWindow();
    phase = Phase::Rejoining;
    connectToChosen();
  }

  // Members notice the old host's death up to one timeout apart, then connect.
  std::chrono::milliseconds migrationWindow() const {
    return std::chrono::milliseconds(2 * settings.peerTimeoutMs + settings.connectTimeoutMs);
  }

  void connectToChosen() {
    ENetAddress address{std::uint32_t(rejoinTarget >> 16), std::uint16_t(rejoinTarget & 0xFFFF)};
    hostPeer = enet_host_connect(enet, &address, 2, 0);
    ++handedToEnet;
    if (hostPeer) applyTimeouts(hostPeer);
    retryAt = Clock::now() + std::chrono::milliseconds(200);
  }

  void becomeHost() {
    std::map<std::uint64_t, Machine> waiting;
    for (auto& [id, p] : players) {
      if (p.local)
        p.machine = kHostMachine;
      else
        waiting[p.machine].players.push_back(id);
    }
    machines = std::move(waiting);
    phase = Phase::Hosting;
    rejoinDeadline = Clock::now() + migrationWindow();
    if (machines.empty()) rejoinDeadline = {};
    std::uint16_t bound = 0;
    discoveryFd = openDiscoverySocket(settings.discoveryPort, bound);
    boundDiscoveryPort = discoveryFd >= 0 ? bound : 0;
    for (ENetPacket* p : held) enet_packet_destroy(p);
    held.clear();
    pushEvent(EventKind::NowHosting);
  }

  bool pop(Event& out);  // the queue's oldest entry; the caller holds the mutex

  bool waitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    return changed.wait_for(lock, std::chrono::milliseconds(settings.connectTimeoutMs), done);
  }
};

// ---- Payload ----------------------------------------------------------------------------

// A payload's buffer is an ENet packet: the one it arrived in, or one made for a copy.
Payload::Payload(const void* bytes, std::size_t size) {
  ENetPacket* p = enet_packet_create(bytes, size, 0);
  if (!p) throw std::bad_alloc();
  buffer_ = p;
  data_ = p->data;
  size_ = size;
}

Payload& Payload::operator=(Payload&& other) noexcept {
  if (this != &other) {
    clear();
    buffer_ = std::exchange(other.buffer_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void Payload::narrow(std::size_t offset, std::size_t size) {
  offset = std::min(offset, size_);
  data_ += offset;
  size_ = std::min(size, size_ - offset);
}

void Payload::clear() {
  if (buffer_) enet_packet_destroy(static_cast<ENetPacket*>(buffer_));
  buffer_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

// ---- Session ----------------------------------------------------------------------------

Session::Session(const Guid& application, const SessionSettings& settings, PayloadCheck check)
    : impl_(std::make_unique<Impl>(application, settings, std::move(check))) {}

Session::~Session() { leave(); }

bool Session::host(const std::string& game, const std::string& player, int maxPlayers,
                   SessionKind kind) {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.phase != Impl::Phase::Idle) return false;
    if (!s.openEnet(s.settings.gamePort, maxPlayers)) return false;
    std::uint16_t bound = 0;
    s.discoveryFd = openDiscoverySocket(s.settings.discoveryPort, bound);
    if (s.discoveryFd < 0) {
      enet_host_destroy(s.enet);
      s.enet = nullptr;
      return false;
    }
    s.boundDiscoveryPort = bound;
    std::random_device rd;
    for (auto& b : s.instance.bytes) b = std::uint8_t(rd());
    s.sessionKey = randomKey();
    s.gameName = game.substr(0, s.limits.maxNameLength);
    s.maxPlayers = std::clamp(maxPlayers, 1, s.settings.maxPlayers);
    s.kind = kind;
    s.nextId = 2;
    s.players[1] = Impl::Player{player.substr(0, s.limits.maxNameLength), kHostMachine, true};
    s.ownIds = {1};
    s.phase = Impl::Phase::Hosting;
  }
  s.startThread();
  return true;
}

JoinResult Session::join(const SessionInfo& session, const std::string& player) {
  Impl& s = *impl_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.phase != Impl::Phase::Idle) return JoinResult::Failed;
    if (player.empty() || player.size() > s.limits.maxNameLength) return JoinResult::Failed;
    if (!s.openEnet(0, session.maxPlayers)) return JoinResult::Failed;
    s.instance = session.instance;
    s.gameName = session.name;
    s.joinName = player;
    s.joinAnswer = Impl::JoinAnswer::Waiting;
    ENetAddress address{session.ip, session.port};
    s.hostPeer = enet_host_connect(s.enet, &address, 2, 0);
    if (!s.hostPeer) {
      enet_host_destroy(s.enet);
      s.enet = nullptr;
      return JoinResult::Failed;
    }
    s.applyTimeouts(s.hostPeer);
    enet_host_flush(s.enet);
    s.phase = Impl::Phase::Connecting;
  }
  s.startThread();
  Impl::JoinAnswer answer;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.waitFor(lock, [&] { return s.joinAnswer != Impl::JoinAnswer::Waiting; });
    answer = s.joinAnswer;
  }
  if (answer == Impl::JoinAnswer::Welcomed) return JoinResult::Joined;
  s.shutDown();
  return answer == Impl::JoinAnswer::Full ? JoinResult::Full : JoinResult::Failed;
}

void Session::leave() {
  Impl& s = *impl_;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.phase == Impl::Phase::Idle) return;
    s.leaving = true;
    std::vector<ENetPeer*> peers;
    if (s.phase == Impl::Phase::Hosting) {
      for (auto& [key, m] : s.machines)
        if (m.peer) peers.push_back(m.peer);
    } else if (s.hostPeer) {
      peers.push_back(s.hostPeer);
    }
    for (ENetPeer* p : peers) enet_peer_disconnect(p, 0);
    if (s.enet) enet_host_flush(s.enet);
    // The goodbye is reliable; give it a moment to be acknowledged so the others hear of
    // it at once instead of after a timeout.
    if (!peers.empty() && s.thread.joinable()) {
      s.changed.wait_for(lock, std::chrono::milliseconds(300), [&] {
        for (ENetPeer* p : peers)
          if (p->state != ENET_PEER_STATE_DISCONNECTED) return false;
        return true;
      });
    }
  }
  s.shutDown();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.leaving = false;
}

std::uint32_t Session::createPlayer(const std::string& name) {
  Impl& s = *impl_;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (name.empty() || name.size() > s.limits.maxNameLength) return 0;
  if (s.phase == Impl::Phase::Hosting) {
    if (int(s.players.size()) >= s.maxPlayers) return 0;
    const std::uint32_t id = s.nextId++;
    s.players[id] = Impl::Player{name, kHostMachine, true};
    s.ownIds.push_back(id);
    s.toMembers(encodePlayerAdded(s.wirePlayer(id), 0));
    if (s.enet) enet_host_flush(s.enet);
    return id;
  }
  if (s.phase != Impl::Phase::Joined || !s.hostPeer) return 0;
  const std::uint32_t tag = s.nextTag++;
  s.createAnswers[tag] = ~0u;
  s.send(s.hostPeer, encodeCreatePlayer(tag, name), true);
  enet_host_flush(s.enet);
  s.waitFor(lock, [&] { return s.createAnswers[tag] != ~0u || s.phase != Impl::Phase::Joined; });
  std::uint32_t id = s.createAnswers[tag];
  s.createAnswers.erase(tag);
  return id == ~0u ? 0 : id;
}

bool Session::destroyPlayer(std::uint32_t id) {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.players.find(id);
  if (it == s.players.end()) return false;
  if (s.phase == Impl::Phase::Hosting) {
    if (!s.ownIds.empty() && s.ownIds.front() == id) return false;
    s.removePlayer(id);
    enet_host_flush(s.enet);
    return true;
  }
  if (s.phase != Impl::Phase::Joined || !it->second.local || !s.hostPeer) return false;
  s.send(s.hostPeer, encodeDestroyPlayer(id), true);
  enet_host_flush(s.enet);
  std::erase(s.ownIds, id);
  s.players.erase(it);
  return true;
}

bool Session::send(std::uint32_t to, const void* payload, std::size_t size, bool reliable) {
  return send(to, payload, size, nullptr, 0, reliable);
}

bool Session::send(std::uint32_t to, const void* head, std::size_t headSize, const void* body,
                   std::size_t bodySize, bool reliable) {
  Impl& s = *impl_;
  const Pieces payload{static_cast<const std::uint8_t*>(head), headSize,
                       static_cast<const std::uint8_t*>(body), bodySize};
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.ownIds.empty() || payload.size() > s.settings.maxMessageBytes) return false;
  const std::uint32_t from = s.ownIds.front();
  if (s.phase == Impl::Phase::Hosting) {
    s.route(from, 0, to, payload, reliable);
    enet_host_flush(s.enet);
    return true;
  }
  if (s.phase != Impl::Phase::Joined && s.phase != Impl::Phase::Rejoining) return false;
  ENetPacket* p = enet_packet_create(nullptr, kSendHeader + payload.size(),
                                     reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!p) return false;
  p->data[0] = std::uint8_t(PacketKind::Send);
  for (int i = 0; i < 4; ++i) p->data[1 + i] = std::uint8_t(to >> (8 * i));
  payload.copyTo(p->data + kSendHeader);
  if (s.phase == Impl::Phase::Joined && s.hostPeer) {
    s.sendPacket(s.hostPeer, p, reliable);
    enet_host_flush(s.enet);
  } else if (reliable) {
    s.held.push_back(p);  // goes out once the new host has taken us back
  } else {
    enet_packet_destroy(p);
  }
  return true;
}

bool Session::take(Event& out) {
  Impl& s = *impl_;
  if (s.queued.load(std::memory_order_acquire) == 0) {
    // A program waiting in a loop reads what has just arrived itself instead of waiting
    // for the network thread to be scheduled, which on a busy machine dominates a round
    // trip. Only when the network thread is not busy with it already.
    std::unique_lock<std::mutex> lock(s.mutex, std::try_to_lock);
    if (!lock.owns_lock() || !s.enet || s.phase == Impl::Phase::Idle) return false;
    s.serviceHere();
    if (s.queue.empty()) return false;
    return s.pop(out);
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.queue.empty()) return false;
  return s.pop(out);
}

void Session::awaitArrival(int milliseconds) {
  Impl& s = *impl_;
  pollfd fds[3];
  nfds_t count = 2;
  int timeout = std::max(milliseconds, 1);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.enet || !s.queue.empty() || s.phase == Impl::Phase::Idle || s.arrivalFd < 0) return;
    fds[0] = {s.enet->socket, POLLIN, 0};
    fds[1] = {s.arrivalFd, POLLIN, 0};
    // The wait ends at the wait timer's next tick. The timer keeps ticking while the
    // program waits in a loop, so a wait sets no kernel timer of its own: a poll timeout
    // shorter than the kernel's tick is set and cancelled on every wait, which under a
    // hypervisor costs more than the rest of a round trip.
    s.setWaitTimer(timeout);
    if (s.waitTimerPeriodMs == timeout) {
      fds[count++] = {s.waitTimerFd, POLLIN, 0};
      timeout = -1;
    }
    s.engineWaiting.store(true);
  }
  // Woken by a datagram, which this thread then reads itself, by the network thread
  // queueing something (its timers), or by the wait timer. A datagram that gives the
  // program nothing (an acknowledgement, a ping, a fragment) does not end the wait: going
  // back to the program only for it to ask again would cost another pass over the socket.
  while (s.queued.load() == 0) {
    if (poll(fds, count, timeout) <= 0) break;
    if (fds[1].revents & POLLIN) {
      std::uint64_t value;
      [[maybe_unused]] ssize_t n = read(s.arrivalFd, &value, sizeof value);
    }
    if (fds[0].revents != 0) {  // a datagram, or an error the next read takes away
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!s.enet || s.phase == Impl::Phase::Idle) break;
      s.serviceHere();
    }
    if (count == 3 && (fds[2].revents & POLLIN)) {
      std::uint64_t ticks;
      [[maybe_unused]] ssize_t n = read(s.waitTimerFd, &ticks, sizeof ticks);
      break;
    }
    if (count == 2) break;  // without the timer, one wait of at most the time given
  }
  s.engineWaitedAt.store(Clock::now().time_since_epoch().count());
  s.engineWaiting.store(false);
}

bool Session::takeQueued(Event& out) {
  Impl& s = *impl_;
  if (s.queued.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.queue.empty()) return false;
  return s.pop(out);
}

bool Session::Impl::pop(Event& out) {
  Impl& s = *this;
  Impl::Queued& q = s.queue.front();
  auto bytes = s.queuedBytes.find(q.source);
  if (bytes != s.queuedBytes.end()) bytes->second -= std::min(bytes->second, q.event.data.size());
  out = std::move(q.event);
  s.queue.pop_front();
  s.queued.store(s.queue.size(), std::memory_order_release);
  return true;
}

std::vector<PlayerInfo> Session::players() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<PlayerInfo> out;
  if (s.phase != Impl::Phase::Hosting && s.phase != Impl::Phase::Joined &&
      s.phase != Impl::Phase::Rejoining)
    return out;
  for (const auto& [id, p] : s.players) out.push_back(PlayerInfo{id, p.name, p.local});
  return out;
}

std::uint32_t Session::ownPlayer() {
  Impl& s = *impl_;
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.ownIds.empty() ? 0 : s.ownIds.front();
}

bool Session::hosting() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->phase == Impl::Phase::Hosting;
}

bool Session::active() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Impl::Phase p = impl_->phase;
  return p == Impl::Phase::Hosting || p == Impl::Phase::Joined || p == Impl::Phase::Rejoining;
}

std::uint16_t Session::discoveryPort() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->discoveryFd >= 0 ? impl_->boundDiscoveryPort : 0;
}

std::uint16_t Session::gamePort() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->enet ? impl_->enet->address.port : 0;
}

}  // namespace vexlor::platform::net
