/*
 * Encodes and decodes the little-endian wire formats of LAN discovery and the session protocol.
 * ByteWriter appends integers low byte first, and length-prefixed names, to a caller's vector.
 * ByteReader walks a buffer with a sticky failure flag, so decoders read every field without
 * checking each step and judge the result once at the end. Discovery messages open with a magic
 * number and wire version; session packets open with one PacketKind byte, then fields per kind,
 * checked against the caller's WireLimits. Each encode function has a matching decoder or switch
 * case that reads its fields in the same order.
 */
#include "platform/net/protocol.h"

#include <cstring>

namespace vexlor::platform::net {

namespace {

// Value of one hex digit of either case, or -1, which makes parseGuid reject the text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Accepts the 36-character 8-4-4-4-12 hex form, optionally wrapped in braces (38 characters); the
// 16 bytes are stored in the order the digit pairs appear, and out is written only on success.
bool parseGuid(const char* text, Guid& out) {
  if (!text) return false;
  std::size_t len = std::strlen(text);
  // Braces are stripped by stepping past '{' and trimming the length, so the loop below sees the
  // same 36 characters in both forms.
  if (len == 38 && text[0] == '{' && text[37] == '}') {
    ++text;
    len = 36;
  }
  if (len != 36) return false;
  Guid g;
  int byte = 0;
  for (std::size_t i = 0; i < 36;) {
    // Dashes sit at these offsets and every other position starts a two-digit pair, so the loop
    // fills bytes 0..15 exactly: 4 bytes from offsets 0-7, then 2, 2, 2 and 6.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    const int hi = hexValue(text[i]);
    const int lo = hexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    g.bytes[byte++] = std::uint8_t(hi * 16 + lo);
    i += 2;
  }
  out = g;
  return true;
}

// Low byte first: 0x1234 is written as 34 12. u32 and u64 follow the same order.
void ByteWriter::u16(std::uint16_t v) {
  out_.push_back(std::uint8_t(v));
  out_.push_back(std::uint8_t(v >> 8));
}

void ByteWriter::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
}

void ByteWriter::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
}

void ByteWriter::bytes(const void* data, std::size_t size) {
  // Returns before touching data, so a null pointer with size 0 is accepted.
  if (size == 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  out_.insert(out_.end(), p, p + size);
}

// The length goes in one byte, so names longer than 255 bytes are cut to their first 255 bytes;
// ByteReader::name reads the same layout.
void ByteWriter::name(const std::string& text) {
  const std::size_t n = text.size() > 255 ? 255 : text.size();
  u8(std::uint8_t(n));
  bytes(text.data(), n);
}

// Checks that n more bytes remain without moving pos_; comparing against size_ - pos_ rather than
// pos_ + n cannot overflow. Once a check fails ok_ stays false, so every later read fails too and
// leaves its output untouched.
bool ByteReader::take(std::size_t n) {
  if (!ok_ || size_ - pos_ < n) {
    ok_ = false;
    return false;
  }
  return true;
}

bool ByteReader::u8(std::uint8_t& v) {
  if (!take(1)) return false;
  v = data_[pos_++];
  return true;
}

bool ByteReader::u16(std::uint16_t& v) {
  if (!take(2)) return false;
  // Reassembles the low-byte-first order that ByteWriter uses.
  v = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return true;
}

bool ByteReader::u32(std::uint32_t& v) {
  if (!take(4)) return false;
  v = 0;
  // Walks from the highest-addressed byte down, so bytes 78 56 34 12 give 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_[pos_ + std::size_t(i)];
  pos_ += 4;
  return true;
}

bool ByteReader::u64(std::uint64_t& v) {
  if (!take(8)) return false;
  v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | data_[pos_ + std::size_t(i)];
  pos_ += 8;
  return true;
}

bool ByteReader::guid(Guid& g) {
  if (!take(16)) return false;
  std::memcpy(g.bytes, data_ + pos_, 16);
  pos_ += 16;
  return true;
}

// Rejects a length above maxLength, checked before the bytes are taken, and any embedded zero
// byte, marking the reader failed in both cases; text changes only on success.
bool ByteReader::name(std::string& text, std::size_t maxLength) {
  std::uint8_t n = 0;
  if (!u8(n)) return false;
  if (n > maxLength || !take(n)) {
    ok_ = false;
    return false;
  }
  const char* p = reinterpret_cast<const char*>(data_ + pos_);
  if (std::memchr(p, 0, n)) {
    ok_ = false;
    return false;
  }
  text.assign(p, n);
  pos_ += n;
  return true;
}

// ---- Discovery ------------------------------------------------------------------------

std::vector<std::uint8_t> encodeQuery(const DiscoveryQuery& q) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.u32(kQueryMagic);
  w.u8(kWireVersion);
  w.guid(q.application);
  w.u32(q.nonce);
  return out;
}

// The single reads' results are ignored because failure is sticky; the one return expression
// decides. Fields read before a short buffer ran out may already be written into q when false is
// returned.
bool decodeQuery(const std::uint8_t* data, std::size_t size, DiscoveryQuery& q) {
  ByteReader r(data, size);
  std::uint32_t magic = 0;
  std::uint8_t version = 0;
  r.u32(magic);
  r.u8(version);
  r.guid(q.application);
  r.u32(q.nonce);
  return r.atEnd() && magic == kQueryMagic && version == kWireVersion;
}

std::vector<std::uint8_t> encodeAnswer(const DiscoveryAnswer& a) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  w.u32(kAnswerMagic);
  w.u8(kWireVersion);
  w.guid(a.application);
  w.u32(a.nonce);
  w.guid(a.instance);
  w.u16(a.gamePort);
  w.u16(a.players);
  w.u16(a.maxPlayers);
  w.name(a.name);
  return out;
}

bool decodeAnswer(const std::uint8_t* data, std::size_t size, const WireLimits& limits,
                  DiscoveryAnswer& a) {
  ByteReader r(data, size);
  std::uint32_t magic = 0;
  std::uint8_t version = 0;
  r.u32(magic);
  r.u8(version);
  r.guid(a.application);
  r.u32(a.nonce);
  r.guid(a.instance);
  r.u16(a.gamePort);
  r.u16(a.players);
  r.u16(a.maxPlayers);
  r.name(a.name, limits.maxNameLength);
  // An answer also needs a nonzero game port, a player cap within limits, and no more players than
  // that cap.
  return r.atEnd() && magic == kAnswerMagic && version == kWireVersion && a.gamePort != 0 &&
         a.maxPlayers <= limits.maxPlayers && a.players <= a.maxPlayers;
}

// ---- Session packets -----------------------------------------------------------------

namespace {

// A player needs a nonzero id; its name is bounded by limits.maxNameLength.
bool readPlayer(ByteReader& r, const WireLimits& limits, WirePlayer& p) {
  r.u32(p.id);
  r.u32(p.ip);
  r.u16(p.port);
  r.name(p.name, limits.maxNameLength);
  return r.ok() && p.id != 0;
}

void writePlayer(ByteWriter& w, const WirePlayer& p) {
  w.u32(p.id);
  w.u32(p.ip);
  w.u16(p.port);
  w.name(p.name);
}

// Every session packet opens with its kind byte; reserve only sizes the first allocation.
std::vector<std::uint8_t> start(PacketKind kind, std::size_t reserve = 16) {
  std::vector<std::uint8_t> out;
  out.reserve(reserve);
  out.push_back(std::uint8_t(kind));
  return out;
}

}  // namespace

bool decodePacket(const std::uint8_t* data, std::size_t size, const WireLimits& limits,
                  Packet& out) {
  ByteReader r(data, size);
  std::uint8_t kind = 0;
  if (!r.u8(kind)) return false;
  // An unknown kind byte matches no case and reaches the final false.
  out.kind = PacketKind(kind);
  switch (out.kind) {
    case PacketKind::Hello: {
      std::uint32_t magic = 0;
      std::uint8_t version = 0;
      r.u32(magic);
      r.u8(version);
      r.guid(out.application);
      r.guid(out.instance);
      r.name(out.name, limits.maxNameLength);
      // Hello reuses the discovery query magic and wire version, and needs a nonempty name.
      return r.atEnd() && magic == kQueryMagic && version == kWireVersion &&
             !out.name.empty();
    }
    case PacketKind::Rejoin: {
      std::uint32_t magic = 0;
      std::uint8_t version = 0, count = 0;
      r.u32(magic);
      r.u8(version);
      r.guid(out.application);
      r.guid(out.instance);
      r.u64(out.sessionKey);
      r.u8(count);
      // The count is bounded before the resize, so a packet cannot make ids longer than
      // limits.maxPlayers; a count of zero is refused.
      if (!r.ok() || count == 0 || count > limits.maxPlayers) return false;
      out.ids.resize(count);
      for (std::uint32_t& id : out.ids) r.u32(id);
      return r.atEnd() && magic == kQueryMagic && version == kWireVersion;
    }
    case PacketKind::CreatePlayer:
      r.u32(out.tag);
      r.name(out.name, limits.maxNameLength);
      return r.atEnd() && out.tag != 0 && !out.name.empty();
    case PacketKind::DestroyPlayer:
    case PacketKind::PlayerRemoved:
      r.u32(out.id);
      return r.atEnd() && out.id != 0;
    // Send and Deliver carry their payload as everything after the header, so there is no atEnd
    // check; an empty payload is accepted and one above limits.maxPayload is refused.
    case PacketKind::Send:
      r.u32(out.target);
      if (!r.ok() || r.remaining() > limits.maxPayload) return false;
      out.payload = r.rest();
      out.payloadSize = r.remaining();
      return true;
    case PacketKind::Deliver:
      r.u32(out.id);
      r.u32(out.target);
      if (!r.ok() || out.id == 0 || r.remaining() > limits.maxPayload) return false;
      out.payload = r.rest();
      out.payloadSize = r.remaining();
      return true;
    case PacketKind::Welcome: {
      std::uint16_t count = 0;
      r.u32(out.id);
      r.u64(out.sessionKey);
      r.u8(out.sessionKind);
      r.u16(out.maxPlayers);
      r.u16(count);
      // Checked before resizing players, which bounds the allocation; players are then read in
      // turn and the first bad one fails the whole packet.
      if (!r.ok() || out.id == 0 || count > limits.maxPlayers) return false;
      out.players.resize(count);
      for (WirePlayer& p : out.players)
        if (!readPlayer(r, limits, p)) return false;
      return r.atEnd();
    }
    case PacketKind::Refused: {
      std::uint8_t reason = 0;
      r.u8(reason);
      out.reason = RefuseReason(reason);
      // Only reasons 1 to 3 are accepted.
      return r.atEnd() && reason >= 1 && reason <= 3;
    }
    case PacketKind::PlayerAdded:
      r.u32(out.tag);
      return readPlayer(r, limits, out.player) && r.atEnd();
    case PacketKind::CreateRefused:
      r.u32(out.tag);
      return r.atEnd() && out.tag != 0;
  }
  return false;
}

std::vector<std::uint8_t> encodeHello(const Guid& app, const Guid& instance,
                                      const std::string& name) {
  // 64 is only a first reserve; the vector grows as needed.
  auto out = start(PacketKind::Hello, 64);
  ByteWriter w(out);
  w.u32(kQueryMagic);
  w.u8(kWireVersion);
  w.guid(app);
  w.guid(instance);
  w.name(name);
  return out;
}

std::vector<std::uint8_t> encodeRejoin(const Guid& app, const Guid& instance,
                                       std::uint64_t key, const std::vector<std::uint32_t>& ids) {
  auto out = start(PacketKind::Rejoin, 64);
  ByteWriter w(out);
  w.u32(kQueryMagic);
  w.u8(kWireVersion);
  w.guid(app);
  w.guid(instance);
  w.u64(key);
  // The count travels in one byte, so only the first 255 ids are sent.
  const std::size_t n = ids.size() > 255 ? 255 : ids.size();
  w.u8(std::uint8_t(n));
  for (std::size_t i = 0; i < n; ++i) w.u32(ids[i]);
  return out;
}

std::vector<std::uint8_t> encodeCreatePlayer(std::uint32_t tag, const std::string& name) {
  auto out = start(PacketKind::CreatePlayer);
  ByteWriter w(out);
  w.u32(tag);
  w.name(name);
  return out;
}

std::vector<std::uint8_t> encodeDestroyPlayer(std::uint32_t id) {
  auto out = start(PacketKind::DestroyPlayer);
  ByteWriter(out).u32(id);
  return out;
}

std::vector<std::uint8_t> encodeWelcome(std::uint32_t yourId, std::uint64_t key,
                                        std::uint8_t sessionKind, std::uint16_t maxPlayers,
                                        const std::vector<WirePlayer>& players) {
  // Layout: kind, id, key, session kind, cap and count (18 bytes), then per player 11 bytes plus
  // its name; two players named "ab" and "xyz" make 18 + 13 + 14 = 45 bytes, within the reserve of
  // 32 + 2*24 = 80.
  auto out = start(PacketKind::Welcome, 32 + players.size() * 24);
  ByteWriter w(out);
  w.u32(yourId);
  w.u64(key);
  w.u8(sessionKind);
  w.u16(maxPlayers);
  w.u16(std::uint16_t(players.size()));
  for (const WirePlayer& p : players) writePlayer(w, p);
  return out;
}

std::vector<std::uint8_t> encodeRefused(RefuseReason reason) {
  auto out = start(PacketKind::Refused);
  // The reason is one byte after the kind, read back by the Refused case.
  out.push_back(std::uint8_t(reason));
  return out;
}

std::vector<std::uint8_t> encodePlayerAdded(const WirePlayer& p, std::uint32_t tag) {
  auto out = start(PacketKind::PlayerAdded, 32);
  ByteWriter w(out);
  // The tag comes before the player, the order the PlayerAdded case reads them.
  w.u32(tag);
  writePlayer(w, p);
  return out;
}

std::vector<std::uint8_t> encodePlayerRemoved(std::uint32_t id) {
  auto out = start(PacketKind::PlayerRemoved);
  ByteWriter(out).u32(id);
  return out;
}

std::vector<std::uint8_t> encodeCreateRefused(std::uint32_t tag) {
  auto out = start(PacketKind::CreateRefused);
  ByteWriter(out).u32(tag);
  return out;
}

std::vector<std::uint8_t> encodeSend(std::uint32_t target, const void* payload,
                                     std::size_t size) {
  // The first allocation is sized from kSendHeader plus the payload size.
  auto out = start(PacketKind::Send, kSendHeader + size);
  ByteWriter w(out);
  w.u32(target);
  w.bytes(payload, size);
  return out;
}

std::vector<std::uint8_t> encodeDeliver(std::uint32_t from, std::uint32_t target,
                                        const void* payload, std::size_t size) {
  // Deliver puts the sender id ahead of the target; decodePacket refuses a sender id of 0.
  auto out = start(PacketKind::Deliver, kDeliverHeader + size);
  ByteWriter w(out);
  w.u32(from);
  w.u32(target);
  w.bytes(payload, size);
  return out;
}

}  // namespace vexlor::platform::net
