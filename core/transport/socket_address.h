#pragma once
// UDP socket addresses and their text form: "1.2.3.4:5000" for IPv4, "[2001:db8::1]:5000" for IPv6.
#include <boost/asio/ip/udp.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace varno::transport {

using UdpAddress = boost::asio::ip::udp::endpoint;

// Parses the text form; anything else (a host name, a missing or out-of-range port, an IPv6 address without
// brackets, a scope suffix) gives nothing.
[[nodiscard]] std::optional<UdpAddress> parse_socket_address(std::string_view text);

[[nodiscard]] std::string to_text(const UdpAddress& address);

// The local address a socket is bound to; nothing when the system cannot tell.
[[nodiscard]] std::optional<UdpAddress> local_address_of(int fd);

}  // namespace varno::transport
