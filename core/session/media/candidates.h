#pragma once
// The addresses that the two sides of a session tell each other through the signalling server (Candidates):
// where this side's media socket can be reached, and which of the other side's addresses are worth trying.
#include <optional>
#include <string>
#include <vector>

#include "transport/socket_address.h"

namespace varno::session::media {

// At most this many of the other side's texts are looked at.
inline constexpr std::size_t max_peer_candidates = 4;

// The addresses worth a connection attempt among the first four texts, in order: texts that are no socket
// address, unspecified, broadcast or multicast addresses, port 0 and repeats are dropped. Loopback, private and
// link-local addresses are kept.
[[nodiscard]] std::vector<transport::UdpAddress> parse_candidates(const std::vector<std::string>& texts);

// What this side announces: its public address, then its address on the local network when it was found and
// differs from the public one.
[[nodiscard]] std::vector<std::string> local_candidates(const transport::UdpAddress& public_address,
                                                        const std::optional<transport::UdpAddress>& host);

}  // namespace varno::session::media
