/*
 * Encodes and decodes the engine's wire messages: writeHeader stores the type and the data size as
 * two little-endian 32-bit words, buildMessage copies the data after them, and readMessage checks
 * a received buffer and returns a view into it without copying.
 */
#include "net/net_message.h"

#include <cstring>

namespace vexlor::multiplayer {

namespace {

// Least significant byte first, so 0x0104 is written as 04 01 00 00; get32 reverses it.
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

}  // namespace

void writeHeader(std::uint8_t* out, int type, std::size_t size) {
  put32(out, std::uint32_t(type));
  put32(out + 4, std::uint32_t(size));
}

std::vector<std::uint8_t> buildMessage(int type, const void* data, std::size_t size) {
  std::vector<std::uint8_t> out(kMessageHeader + size);
  writeHeader(out.data(), type, size);
  if (size) std::memcpy(out.data() + kMessageHeader, data, size);
  return out;
}

bool readMessage(const std::uint8_t* bytes, std::size_t length, MessageView& out) {
  if (!bytes || length < kMessageHeader) return false;
  const std::uint32_t type = get32(bytes);
  const std::uint32_t stated = get32(bytes + 4);
  if (type < 1 || type > 8) return false;
  const std::size_t arrived = length - kMessageHeader;
  // The size is clipped to what arrived: a header stating 100 with 40 data bytes gives a 40-byte
  // view.
  const std::size_t size = stated < arrived ? stated : arrived;
  // Integers and floats must both state and carry 4 bytes; a short one is dropped rather than
  // clipped.
  if ((type == 1 || type == 2) && (stated != 4 || size != 4)) return false;
  out.type = int(type);
  out.data = bytes + kMessageHeader;
  out.size = size;
  return true;
}

}  // namespace vexlor::multiplayer
