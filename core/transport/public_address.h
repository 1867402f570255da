#pragma once
// The media socket of the direct path and the public-address query that asks the relay, over that very
// socket, at which address and port the outside world sees it. Both block; run them on the blocking pool.
#include <chrono>
#include <optional>
#include <string>

#include "wire/io_error.h"
#include "transport/socket_address.h"
#include "transport/unique_fd.h"
#include "wire/bytes.h"

namespace varno::transport {

struct MediaSocket {
  UdpAddress relay;           // the relay's first IPv4 address
  UdpAddress public_address;  // as the relay saw the socket
  std::optional<UdpAddress> local_candidate;
  UniqueFd socket;  // bound to 0.0.0.0, a port the system chose
};

struct QuerySettings {
  int attempts = 6;
  std::chrono::milliseconds attempt_wait{500};  // read time-out of each attempt
};

// Sends 0x01 and the ticket to the relay and takes the first reply from the relay's address that starts with
// 0x02; the rest is the socket's public address as text. Timed out after the attempts; invalid data when the
// reply text is not UTF-8 or not a socket address.
[[nodiscard]] wire::IoResult<UdpAddress> reflexive_address(int socket, const UdpAddress& relay, wire::ByteView ticket,
                                                           QuerySettings timing = {});

// Resolves the relay's UDP address text ("host:port"), binds the media socket and queries its public address.
// Nothing on any failure; the reason does not matter to the caller, who then goes without a direct path.
[[nodiscard]] std::optional<MediaSocket> open_media_socket(std::string relay_udp_address, wire::Bytes ticket,
                                                           QuerySettings timing = {});

}  // namespace varno::transport
