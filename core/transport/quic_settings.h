#pragma once
// Transport and TLS settings of a QUIC endpoint, the same for its server and client sides. The defaults are the
// system's; tests shorten the times.
#include <chrono>
#include <string>

namespace varno::transport {

struct QuicSettings {
  std::chrono::milliseconds keep_alive_interval{5000};
  std::chrono::milliseconds idle_timeout{15000};
  // A connection, incoming or outgoing, whose handshake is not done by then is given up.
  std::chrono::milliseconds handshake_timeout{10000};
  std::string alpn = "varno/1";
  std::string server_name = "varno";
  // The self-signed certificate that the endpoint makes for itself at start, relative to that moment.
  std::string certificate_name = "varno";
  std::chrono::seconds certificate_valid_from{-3600};
  std::chrono::seconds certificate_valid_until{std::chrono::hours(24 * 365)};
};

// Datagrams waiting to be sent are bounded by this many bytes; the oldest give way to new ones.
inline constexpr std::size_t kDatagramSendBuffer = 1'048'576;

}  // namespace varno::transport
