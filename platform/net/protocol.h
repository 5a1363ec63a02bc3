// The session layer's wire format: the packets members exchange over ENet and the
// discovery datagrams. Everything is little-endian. A peer is a stranger: every decoder
// reads against the bytes that arrived, checks each length before it reads, honours the
// limits it is given, and reports a malformed packet as a failure instead of guessing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::platform::net {

struct Guid {
  std::uint8_t bytes[16] = {};
  friend bool operator==(const Guid&, const Guid&) = default;
};

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) into the byte order
// the text shows. False on anything else.
bool parseGuid(const char* text, Guid& out);

// Appends little-endian values to a byte vector.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void bytes(const void* data, std::size_t size);
  void guid(const Guid& g) { bytes(g.bytes, sizeof g.bytes); }
  // A length byte and the text, cut at 255 bytes (callers check names beforehand).
  void name(const std::string& text);

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads little-endian values; once a read runs past the end every later read fails too,
// so a decoder can read a whole record and test ok() once.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool u8(std::uint8_t& v);
  bool u16(std::uint16_t& v);
  bool u32(std::uint32_t& v);
  bool u64(std::uint64_t& v);
  bool guid(Guid& g);
  // A length byte and that many bytes; fails when the length passes maxLength or the
  // data's end, or when the text holds a zero byte (it could not be shown whole).
  bool name(std::string& text, std::size_t maxLength);
  const std::uint8_t* rest() const { return data_ + pos_; }
  std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  bool ok() const { return ok_; }
  bool atEnd() const { return ok_ && pos_ == size_; }

 private:
  bool take(std::size_t n);
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Limits applied while decoding.
struct WireLimits {
  std::size_t maxNameLength = 255;
  std::size_t maxPlayers = 255;
  std::size_t maxPayload = 64u << 20;
};

// ---- Discovery datagrams (own UDP socket, not ENet) ------------------------------

constexpr std::uint32_t kQueryMagic = 0x514C5856;   // "VXLQ"
constexpr std::uint32_t kAnswerMagic = 0x414C5856;  // "VXLA"
constexpr std::uint8_t kWireVersion = 1;

struct DiscoveryQuery {
  Guid application;
  std::uint32_t nonce = 0;
};

struct DiscoveryAnswer {
  Guid application;
  std::uint32_t nonce = 0;
  Guid instance;
  std::uint16_t gamePort = 0;
  std::uint16_t players = 0;
  std::uint16_t maxPlayers = 0;
  std::string name;
};

std::vector<std::uint8_t> encodeQuery(const DiscoveryQuery& q);
bool decodeQuery(const std::uint8_t* data, std::size_t size, DiscoveryQuery& q);
std::vector<std::uint8_t> encodeAnswer(const DiscoveryAnswer& a);
bool decodeAnswer(const std::uint8_t* data, std::size_t size, const WireLimits& limits,
                  DiscoveryAnswer& a);

// ---- Session packets (inside ENet) ---------------------------------------------------

enum class PacketKind : std::uint8_t {
  // member -> host
  Hello = 1,          // join: application, instance, player name
  Rejoin = 2,         // after the host moved: application, instance, session key, own ids
  CreatePlayer = 3,   // request tag, name
  DestroyPlayer = 4,  // player id
  Send = 5,           // target id (0: everyone), payload
  // host -> member
  Welcome = 16,        // your id, session key, kind, maximum, the player list
  Refused = 17,        // reason
  PlayerAdded = 18,    // id, machine address, request tag (0: not yours), name
  PlayerRemoved = 19,  // id
  Deliver = 20,        // sender id, target id, payload
  CreateRefused = 21,  // request tag
};

enum class RefuseReason : std::uint8_t { Full = 1, WrongSession = 2, BadRequest = 3 };

struct WirePlayer {
  std::uint32_t id = 0;
  std::uint32_t ip = 0;  // the machine's IPv4 address as the host sees it, network order
  std::uint16_t port = 0;
  std::string name;
};

// One decoded packet; only the fields of its kind are meaningful.
struct Packet {
  PacketKind kind{};
  Guid application;
  Guid instance;
  std::uint64_t sessionKey = 0;
  std::uint32_t id = 0;      // Welcome: yours; PlayerAdded/Removed/DestroyPlayer: the player;
                             // Deliver: the sender
  std::uint32_t target = 0;  // Send, Deliver
  std::uint32_t tag = 0;     // CreatePlayer, PlayerAdded, CreateRefused
  std::uint8_t sessionKind = 0;
  std::uint16_t maxPlayers = 0;
  RefuseReason reason{};
  std::string name;
  std::vector<std::uint32_t> ids;       // Rejoin
  std::vector<WirePlayer> players;      // Welcome
  WirePlayer player;                    // PlayerAdded
  const std::uint8_t* payload = nullptr;  // Send, Deliver: points into the decoded bytes
  std::size_t payloadSize = 0;
};

// Decodes one packet strictly: unknown kinds, short or over-long records, names or lists
// beyond the limits and trailing bytes all fail.
bool decodePacket(const std::uint8_t* data, std::size_t size, const WireLimits& limits,
                  Packet& out);

std::vector<std::uint8_t> encodeHello(const Guid& app, const Guid& instance,
                                      const std::string& name);
std::vector<std::uint8_t> encodeRejoin(const Guid& app, const Guid& instance,
                                       std::uint64_t key, const std::vector<std::uint32_t>& ids);
std::vector<std::uint8_t> encodeCreatePlayer(std::uint32_t tag, const std::string& name);
std::vector<std::uint8_t> encodeDestroyPlayer(std::uint32_t id);
std::vector<std::uint8_t> encodeWelcome(std::uint32_t yourId, std::uint64_t key,
                                        std::uint8_t sessionKind, std::uint16_t maxPlayers,
                                        const std::vector<WirePlayer>& players);
std::vector<std::uint8_t> encodeRefused(RefuseReason reason);
std::vector<std::uint8_t> encodePlayerAdded(const WirePlayer& p, std::uint32_t tag);
std::vector<std::uint8_t> encodePlayerRemoved(std::uint32_t id);
std::vector<std::uint8_t> encodeCreateRefused(std::uint32_t tag);
// Send and Deliver carry a payload; the header is written in front of a copy of it.
std::vector<std::uint8_t> encodeSend(std::uint32_t target, const void* payload,
                                     std::size_t size);
std::vector<std::uint8_t> encodeDeliver(std::uint32_t from, std::uint32_t target,
                                        const void* payload, std::size_t size);
constexpr std::size_t kSendHeader = 5;
constexpr std::size_t kDeliverHeader = 9;

}  // namespace vexlor::platform::net
