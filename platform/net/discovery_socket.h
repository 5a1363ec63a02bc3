// The host's side of discovery, used by the session's network thread.
#pragma once

#include <cstdint>

#include "platform/net/protocol.h"

namespace vexlor::platform::net {

// A non-blocking UDP socket on the discovery port (0: any free port, reported in bound);
// -1 when it cannot be opened.
int openDiscoverySocket(std::uint16_t port, std::uint16_t& bound);

// Answers every waiting query of this application with the answer (its nonce replaced by
// the query's). Other datagrams are read and dropped.
void answerQueries(int fd, const Guid& application, const DiscoveryAnswer& answer);

}  // namespace vexlor::platform::net
