#include "transport/local_candidate.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "transport/unique_fd.h"

namespace varno::transport {

std::optional<UdpAddress> local_candidate(int media_socket, const UdpAddress& relay, const UdpAddress& public_address) {
  UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!probe) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(probe.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
  if (::connect(probe.get(), relay.data(), static_cast<socklen_t>(relay.size())) != 0) return std::nullopt;
  const auto interface = local_address_of(probe.get());
  const auto media = local_address_of(media_socket);
  if (!interface || !media || interface->address().is_unspecified()) return std::nullopt;

  const UdpAddress candidate(interface->address(), media->port());
  if (candidate == public_address) return std::nullopt;
  return candidate;
}

}  // namespace varno::transport
