#pragma once
// The address of this machine on the local network that faces the relay, with the media socket's port: the
// address a peer on the same network reaches the media socket at.
#include <optional>

#include "transport/socket_address.h"

namespace varno::transport {

// Finds the local interface that routes to the relay by connecting a temporary UDP socket there (which sends
// nothing) and pairs its address with the port of the media socket. Nothing when a step fails, when the
// interface address is unspecified, or when the result equals the public address.
[[nodiscard]] std::optional<UdpAddress> local_candidate(int media_socket, const UdpAddress& relay,
                                                        const UdpAddress& public_address);

}  // namespace varno::transport
