#pragma once
// Whether a network address lies on the user's own network: loopback, private, shared (carrier-grade NAT),
// link-local or unique-local. Features that may reach only such addresses (the VNC client) ask here first.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace varno::transport {

enum class AddressScope : std::uint8_t {
  other = 0,     // every public address and anything not listed below
  unusable = 1,  // cannot name one host: unspecified, broadcast or multicast
  local = 2,
};

using Ipv4Address = std::array<std::uint8_t, 4>;
using Ipv6Address = std::array<std::uint8_t, 16>;
using IpAddress = std::variant<Ipv4Address, Ipv6Address>;

[[nodiscard]] AddressScope classify_address(const IpAddress& address) noexcept;

// Parses dotted-decimal IPv4 or standard IPv6 text (an embedded dotted IPv4 tail included); nothing else: no
// port, prefix length, zone or surrounding space.
[[nodiscard]] std::optional<IpAddress> parse_ip_address(std::string_view text);

// The scope of an address given as text, trimmed of white space and of one pair of enclosing brackets;
// none when the text is not an IP address.
[[nodiscard]] std::optional<AddressScope> is_local_address(std::string_view text);

}  // namespace varno::transport
