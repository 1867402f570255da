#include "transport/local_only.h"

#include <arpa/inet.h>

#include <string>

#include "wire/trim.h"

namespace varno::transport {
namespace {

AddressScope classify_v4(const Ipv4Address& ip) noexcept {
  const auto [a, b, c, d] = ip;
  if ((a == 0 && b == 0 && c == 0 && d == 0) || (a == 255 && b == 255 && c == 255 && d == 255))
    return AddressScope::unusable;
  if (a >= 224 && a <= 239) return AddressScope::unusable;
  if (a == 10 || a == 127) return AddressScope::local;
  if (a == 100 && b >= 64 && b <= 127) return AddressScope::local;
  if (a == 169 && b == 254) return AddressScope::local;
  if (a == 172 && b >= 16 && b <= 31) return AddressScope::local;
  if (a == 192 && b == 168) return AddressScope::local;
  return AddressScope::other;
}

AddressScope classify_v6(const Ipv6Address& ip) noexcept {
  bool first_ten_zero = true;
  for (int i = 0; i < 10; ++i) first_ten_zero = first_ten_zero && ip[i] == 0;
  if (first_ten_zero && ip[10] == 0xFF && ip[11] == 0xFF) return classify_v4({ip[12], ip[13], ip[14], ip[15]});
  if (ip[0] == 0xFF) return AddressScope::unusable;
  bool first_fifteen_zero = first_ten_zero && ip[10] == 0 && ip[11] == 0 && ip[12] == 0 && ip[13] == 0 && ip[14] == 0;
  if (first_fifteen_zero && ip[15] == 0) return AddressScope::unusable;
  if (first_fifteen_zero && ip[15] == 1) return AddressScope::local;
  if (ip[0] == 0xFE && (ip[1] & 0xC0) == 0x80) return AddressScope::local;  // fe80::/10
  if ((ip[0] & 0xFE) == 0xFC) return AddressScope::local;                   // fc00::/7
  return AddressScope::other;
}

}  // namespace

AddressScope classify_address(const IpAddress& address) noexcept {
  if (const auto* v4 = std::get_if<Ipv4Address>(&address)) return classify_v4(*v4);
  return classify_v6(std::get<Ipv6Address>(address));
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  // inet_pton reads a C string, so an embedded NUL would cut the text short and let a suffix through.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string c_text(text);
  Ipv4Address v4;
  if (inet_pton(AF_INET, c_text.c_str(), v4.data()) == 1) return v4;
  Ipv6Address v6;
  if (inet_pton(AF_INET6, c_text.c_str(), v6.data()) == 1) return v6;
  return std::nullopt;
}

std::optional<AddressScope> is_local_address(std::string_view text) {
  text = wire::trim_unicode_space(text);
  if (text.size() > 1 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  const auto address = parse_ip_address(text);
  if (!address) return std::nullopt;
  return classify_address(*address);
}

}  // namespace varno::transport
