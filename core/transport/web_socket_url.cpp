#include "transport/web_socket_url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace varno::transport {

namespace {

wire::IoError invalid(std::string text) { return wire::IoError{wire::IoErrorKind::InvalidInput, std::move(text)}; }

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (iequals(host, "localhost")) return true;
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

wire::IoResult<WebSocketUrl> parse_web_socket_url(std::string_view url) {
  WebSocketUrl out;
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::unexpected(invalid("url has no scheme"));
  const auto scheme = url.substr(0, scheme_end);
  if (iequals(scheme, "wss")) {
    out.tls = true;
    out.port = 443;
  } else if (iequals(scheme, "ws")) {
    out.tls = false;
    out.port = 80;
  } else {
    return std::unexpected(invalid("url scheme must be ws or wss"));
  }
  auto rest = url.substr(scheme_end + 3);
  const auto authority_end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, authority_end);
  if (authority_end != std::string_view::npos && rest[authority_end] != '#') {
    auto target = rest.substr(authority_end);
    target = target.substr(0, target.find('#'));
    out.target = target.front() == '?' ? "/" : "";
    out.target.append(target);
  }
  if (authority.find('@') != std::string_view::npos) return std::unexpected(invalid("url has user info"));
  std::string_view port_text;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::unexpected(invalid("url host is not valid"));
    out.host = std::string(authority.substr(1, close - 1));
    const auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::unexpected(invalid("url host is not valid"));
      port_text = after.substr(1);
    }
  } else {
    const auto colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  if (out.host.empty()) return std::unexpected(invalid("url has no host"));
  if (!port_text.empty()) {
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (ec != std::errc{} || end != port_text.data() + port_text.size() || port == 0 || port > 65535)
      return std::unexpected(invalid("url port is not valid"));
    out.port = static_cast<std::uint16_t>(port);
  }
  if (!out.tls && !is_loopback_host(out.host))
    return std::unexpected(invalid("ws:// is only allowed for loopback addresses"));
  return out;
}

}  // namespace varno::transport
