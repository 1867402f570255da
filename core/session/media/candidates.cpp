#include "session/media/candidates.h"

#include <algorithm>

namespace varno::session::media {

namespace {

bool worth_trying(const transport::UdpAddress& address) {
  if (address.port() == 0) return false;
  const auto ip = address.address();
  if (ip.is_v4()) {
    const auto bytes = ip.to_v4().to_bytes();
    const bool broadcast = std::ranges::all_of(bytes, [](auto b) { return b == 0xff; });
    const bool multicast = bytes[0] >= 224 && bytes[0] <= 239;
    return !ip.is_unspecified() && !broadcast && !multicast;
  }
  return !ip.is_unspecified() && ip.to_v6().to_bytes()[0] != 0xff;
}

}  // namespace

std::vector<transport::UdpAddress> parse_candidates(const std::vector<std::string>& texts) {
  std::vector<transport::UdpAddress> kept;
  const auto looked_at = std::min(texts.size(), max_peer_candidates);
  for (std::size_t i = 0; i < looked_at; ++i) {
    const auto address = transport::parse_socket_address(texts[i]);
    if (!address || !worth_trying(*address) || std::ranges::find(kept, *address) != kept.end()) continue;
    kept.push_back(*address);
  }
  return kept;
}

std::vector<std::string> local_candidates(const transport::UdpAddress& public_address,
                                          const std::optional<transport::UdpAddress>& host) {
  std::vector<std::string> texts{transport::to_text(public_address)};
  if (host && *host != public_address) texts.push_back(transport::to_text(*host));
  return texts;
}

}  // namespace varno::session::media
