// Everything a stranger can send a session: its packets inside ENet, discovery datagrams,
// and the engine's message inside a payload. None may crash or read past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/net_message.h"
#include "platform/net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexlor;
  // A private copy, so reading one byte too far is caught by the address checks.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::uint8_t* p = bytes.data();

  platform::net::WireLimits limits;
  if (size > 0 && (data[0] & 0x80)) {  // sometimes with tight limits
    limits.maxNameLength = 8;
    limits.maxPlayers = 3;
    limits.maxPayload = 64;
  }
  platform::net::Packet packet;
  if (platform::net::decodePacket(p, size, limits, packet) && packet.payload) {
    multiplayer::MessageView view;
    if (multiplayer::readMessage(packet.payload, packet.payloadSize, view) && view.size > 0) {
      volatile std::uint8_t last = view.data[view.size - 1];
      (void)last;
    }
  }
  platform::net::DiscoveryQuery query;
  platform::net::decodeQuery(p, size, query);
  platform::net::DiscoveryAnswer answer;
  platform::net::decodeAnswer(p, size, limits, answer);
  multiplayer::MessageView view;
  multiplayer::readMessage(p, size, view);
  return 0;
}
