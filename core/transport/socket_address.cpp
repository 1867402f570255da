#include "transport/socket_address.h"

#include <sys/socket.h>

#include <charconv>

namespace varno::transport {

namespace ip = boost::asio::ip;

std::optional<UdpAddress> parse_socket_address(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  if (port_text.empty() || port_text.size() > 5) return std::nullopt;
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc{} || end != port_text.data() + port_text.size() || port > 65535) return std::nullopt;

  boost::system::error_code error;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (host.find('%') != std::string_view::npos) return std::nullopt;
    const auto v6 = ip::make_address_v6(std::string(host), error);
    if (error) return std::nullopt;
    return UdpAddress(v6, static_cast<unsigned short>(port));
  }
  const auto v4 = ip::make_address_v4(std::string(host), error);
  if (error) return std::nullopt;
  return UdpAddress(v4, static_cast<unsigned short>(port));
}

std::string to_text(const UdpAddress& address) {
  const auto port = std::to_string(address.port());
  if (address.address().is_v6()) return "[" + address.address().to_string() + "]:" + port;
  return address.address().to_string() + ":" + port;
}

std::optional<UdpAddress> local_address_of(int fd) {
  UdpAddress address;
  socklen_t length = static_cast<socklen_t>(address.capacity());
  if (::getsockname(fd, address.data(), &length) != 0) return std::nullopt;
  address.resize(length);
  return address;
}

}  // namespace varno::transport
