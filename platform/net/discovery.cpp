// Finding sessions: one query sent by broadcast or to one address, answers gathered for a
// fixed time. Answers are checked against the query (application id and nonce) before
// they are believed.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>

#include "platform/net/discovery_socket.h"
#include "platform/net/session.h"

namespace vexlor::platform::net {

namespace {

using Clock = std::chrono::steady_clock;

// Finds running sessions and answers such searches, over IPv4 UDP. discoverSessions picks its
// targets: one address resolved by resolveAddress, or every broadcast address from
// broadcastTargets. It sends a query with a random nonce from an ephemeral port and collects
// answers until a deadline, sending the query once more halfway through. An answer counts only if
// it decodes, names the same application and echoes the nonce. Answers are deduplicated by
// instance. On the host, openDiscoverySocket opens the shared port and answerQueries replies to
// each matching query with the caller's answer carrying that query's nonce.
sockaddr_in socketAddress(std::uint32_t ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = ip;
  a.sin_port = htons(port);
  return a;
}

// Every interface's broadcast address, the limited broadcast and the loopback network's,
// so sessions on this machine are found even without a network.
std::vector<std::uint32_t> broadcastTargets() {
  // All addresses are held in network byte order, as sockaddr_in stores them. An interface address
  // already in the list is not added twice.
  std::vector<std::uint32_t> out{htonl(INADDR_BROADCAST), htonl(0x7FFFFFFFu)};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr)
        continue;
      const auto* b = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr);
      bool seen = false;
      for (std::uint32_t t : out) seen = seen || t == b->sin_addr.s_addr;
      if (!seen) out.push_back(b->sin_addr.s_addr);
    }
    freeifaddrs(list);
  }
  return out;
}

}  // namespace

bool resolveAddress(const std::string& text, std::uint16_t defaultPort, std::uint32_t& ip,
                    std::uint16_t& port) {
  std::string hostPart = text;
  port = defaultPort;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    hostPart = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    if (portText.empty() || portText.size() > 5) return false;
    unsigned value = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = std::uint16_t(value);
  }
  if (hostPart.empty() || port == 0) return false;
  in_addr parsed{};
  if (inet_pton(AF_INET, hostPart.c_str(), &parsed) == 1) {
    ip = parsed.s_addr;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // Only the first IPv4 result of the name lookup is used.
  if (getaddrinfo(hostPart.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

std::vector<SessionInfo> discoverSessions(const Guid& application, const std::string& address,
                                          const SessionSettings& settings) {
  std::vector<SessionInfo> found;
  std::vector<std::uint32_t> targets;
  std::uint16_t port = settings.discoveryPort;
  // An explicit address overrides settings.broadcastAddress. Either one gives a single target,
  // whose own port may replace the discovery port. An address that cannot be resolved returns no
  // sessions.
  if (!address.empty() || !settings.broadcastAddress.empty()) {
    std::uint32_t ip = 0;
    if (!resolveAddress(address.empty() ? settings.broadcastAddress : address,
                        settings.discoveryPort, ip, port))
      return found;
    targets.push_back(ip);
  } else {
    targets = broadcastTargets();
  }
  if (port == 0) return found;

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return found;
  const int yes = 1;
  // SO_BROADCAST must be set or the kernel refuses sends to broadcast addresses. It is set even
  // for a single target, which may itself be a broadcast address.
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
  sockaddr_in any = socketAddress(htonl(INADDR_ANY), 0);
  // Port 0 binds an ephemeral port. Hosts reply to whatever address the query came from.
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    close(fd);
    return found;
  }

  DiscoveryQuery query;
  query.application = application;
  // A fresh nonce per search keeps answers to an earlier search from being taken for this one.
  query.nonce = std::random_device{}();
  const std::vector<std::uint8_t> datagram = encodeQuery(query);
  auto sendQuery = [&] {
    for (std::uint32_t ip : targets) {
      sockaddr_in to = socketAddress(ip, port);
      // A target without a route (no network) just fails; the others still go out.
      sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
             reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  };
  sendQuery();

  WireLimits limits;
  limits.maxNameLength = settings.maxNameLength;
  limits.maxPlayers = std::size_t(settings.maxPlayers);
  const auto start = Clock::now();
  // A negative or zero wait makes the deadline equal the start. The query goes out once and the
  // loop below ends at once with no sessions.
  const auto wait = std::chrono::milliseconds(settings.discoveryWaitMs > 0 ? settings.discoveryWaitMs : 0);
  const auto deadline = start + wait;
  bool resent = false;
  std::uint8_t buffer[1024];
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    // One repeat halfway through covers a lost query.
    if (!resent && now >= start + wait / 2) {
      sendQuery();
      resent = true;
    }
    const auto next = resent ? deadline : start + wait / 2;
    // Polls until the next event, the resend time or the deadline, plus 1 ms. Without the extra
    // millisecond, truncation could wake the loop just short of the boundary. Example: wait 1000
    // polls up to about 501 ms, resends, then polls the rest.
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) continue;
    // Drains every queued datagram before polling again. The non-blocking recvfrom returns -1 once
    // the queue is empty.
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                 &fromLen);
      if (n < 0) break;
      DiscoveryAnswer answer;
      if (!decodeAnswer(buffer, std::size_t(n), limits, answer)) continue;
      if (!(answer.application == application) || answer.nonce != query.nonce) continue;
      bool known = false;
      // The first answer from each instance wins. Repeats, such as a reply to the resent query,
      // are dropped.
      for (const SessionInfo& s : found) known = known || s.instance == answer.instance;
      if (known) continue;
      SessionInfo info;
      info.instance = answer.instance;
      info.name = answer.name;
      info.players = answer.players;
      info.maxPlayers = answer.maxPlayers;
      // The session's address is where the answer came from. Its port is the game port the answer
      // states.
      info.ip = from.sin_addr.s_addr;
      info.port = answer.gamePort;
      found.push_back(info);
    }
  }
  close(fd);
  return found;
}

int openDiscoverySocket(std::uint16_t port, std::uint16_t& bound) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Several hosts on one machine may share the port; each still sees broadcast queries.
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in any = socketAddress(htonl(INADDR_ANY), port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    close(fd);
    return -1;
  }
  sockaddr_in actual{};
  socklen_t len = sizeof actual;
  // When port is 0, getsockname reports the port the kernel actually chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&actual), &len);
  bound = ntohs(actual.sin_port);
  return fd;
}

void answerQueries(int fd, const Guid& application, const DiscoveryAnswer& answer) {
  std::uint8_t buffer[512];
  // A bounded number per wake, so a flood cannot hold the network thread.
  for (int i = 0; i < 64; ++i) {
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                               &fromLen);
    if (n < 0) return;
    DiscoveryQuery query;
    if (!decodeQuery(buffer, std::size_t(n), query) || !(query.application == application))
      continue;
    DiscoveryAnswer reply = answer;
    reply.nonce = query.nonce;
    const std::vector<std::uint8_t> out = encodeAnswer(reply);
    sendto(fd, out.data(), out.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from), fromLen);
  }
}

}  // namespace vexlor::platform::net
