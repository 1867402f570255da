#include "api/vnc/vnc_address.h"

#include <variant>

#include "transport/local_only.h"
#include "wire/trim.h"

namespace varno::vnc {

using transport::AddressScope;

VncAddressCheck check_vnc_address(std::string_view address) {
  const std::string_view trimmed = wire::trim_unicode_space(address);
  if (trimmed.empty()) return VncAddressCheck::empty;
  std::string_view literal = trimmed;
  if (literal.size() > 1 && literal.starts_with('[') && literal.ends_with(']'))
    literal = literal.substr(1, literal.size() - 2);
  const auto ip = transport::parse_ip_address(literal);
  if (!ip) return VncAddressCheck::nameToResolve;
  switch (transport::classify_address(*ip)) {
    case AddressScope::other:
      return VncAddressCheck::blockedPublic;
    case AddressScope::unusable:
      return VncAddressCheck::blockedNotAHost;
    case AddressScope::local:
      break;
  }
  // The shared range 100.64.0.0/10 is where mesh VPNs put their peers.
  if (const auto* v4 = std::get_if<transport::Ipv4Address>(&*ip);
      v4 && (*v4)[0] == 100 && (*v4)[1] >= 64 && (*v4)[1] <= 127)
    return VncAddressCheck::allowedVpn;
  return VncAddressCheck::allowed;
}

}  // namespace varno::vnc
