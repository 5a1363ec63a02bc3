// The engine's message layout on the wire: type (4 bytes), size of the data (4 bytes),
// then the data, little-endian. Messages come from other machines, so reading checks
// every field against the bytes that arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexlor::multiplayer {

constexpr std::size_t kMessageHeader = 8;

// Writes the header of a message carrying size bytes of data (kMessageHeader bytes).
void writeHeader(std::uint8_t* out, int type, std::size_t size);
// Builds a message around data.
std::vector<std::uint8_t> buildMessage(int type, const void* data, std::size_t size);

struct MessageView {
  int type = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;  // what arrived of the data, never more than the header says
};

// Reads a message. False (drop it) when the header is short, the type unknown, or an
// integer or float does not carry exactly 4 bytes. A header size larger than the bytes
// that arrived keeps only what arrived; bytes after the stated size are ignored.
bool readMessage(const std::uint8_t* bytes, std::size_t length, MessageView& out);

}  // namespace vexlor::multiplayer
