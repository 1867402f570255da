#pragma once
// The parts of a WebSocket URL (a relay's, or the signalling server's) that a client needs to reach it.
#include <cstdint>
#include <string>
#include <string_view>

#include "wire/io_error.h"

namespace varno::transport {

struct WebSocketUrl {
  bool tls = true;
  std::string host;  // without the brackets of an IPv6 literal
  std::uint16_t port = 443;
  std::string target = "/";  // path and query
};

// Accepts ws:// and wss:// URLs; plain ws:// only for a loopback host, because the relay link sends its
// ticket and the signalling connection its access token over it.
[[nodiscard]] wire::IoResult<WebSocketUrl> parse_web_socket_url(std::string_view url);

// True for "localhost" and the IPv4 and IPv6 loopback literals.
[[nodiscard]] bool is_loopback_host(std::string_view host);

}  // namespace varno::transport
