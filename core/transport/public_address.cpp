#include "transport/public_address.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "transport/local_candidate.h"
#include "wire/utf8.h"

namespace varno::transport {
namespace {

constexpr std::uint8_t kRequest = 0x01;
constexpr std::uint8_t kReply = 0x02;
constexpr std::size_t kReplyBuffer = 128;

wire::IoError system_error(const char* what) {
  return {wire::IoErrorKind::Other, std::string(what) + ": " + std::strerror(errno)};
}

bool set_read_timeout(int fd, std::chrono::milliseconds wait) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(wait.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((wait.count() % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

struct FreeAddrinfo {
  void operator()(addrinfo* list) const noexcept { ::freeaddrinfo(list); }
};

// The first IPv4 address of "host:port" in the resolver's order.
std::optional<UdpAddress> resolve_ipv4(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return std::nullopt;
  const std::unique_ptr<addrinfo, FreeAddrinfo> list(found);
  for (const addrinfo* a = list.get(); a; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    UdpAddress address;
    std::memcpy(address.data(), a->ai_addr, a->ai_addrlen);
    address.resize(a->ai_addrlen);
    return address;
  }
  return std::nullopt;
}

}  // namespace

wire::IoResult<UdpAddress> reflexive_address(int socket, const UdpAddress& relay, wire::ByteView ticket,
                                             QuerySettings timing) {
  wire::Bytes request{kRequest};
  request.insert(request.end(), ticket.begin(), ticket.end());
  if (!set_read_timeout(socket, timing.attempt_wait)) return std::unexpected(system_error("cannot set read time-out"));

  for (int attempt = 0; attempt < timing.attempts; ++attempt) {
    if (::sendto(socket, request.data(), request.size(), 0, relay.data(), static_cast<socklen_t>(relay.size())) < 0)
      return std::unexpected(system_error("cannot send to the relay"));

    std::uint8_t reply[kReplyBuffer];
    UdpAddress from;
    socklen_t from_length = static_cast<socklen_t>(from.capacity());
    const auto n = ::recvfrom(socket, reply, sizeof reply, 0, from.data(), &from_length);
    if (n <= 0) continue;  // time-out or another receive failure: this attempt is used up
    from.resize(from_length);
    if (from != relay || reply[0] != kReply) continue;

    set_read_timeout(socket, std::chrono::milliseconds(0));
    const wire::ByteView text(reply + 1, static_cast<std::size_t>(n) - 1);
    if (!wire::is_utf8(text))
      return std::unexpected(wire::IoError{wire::IoErrorKind::InvalidData, "public address is not UTF-8"});
    const auto address = parse_socket_address(wire::as_text(text));
    if (!address) return std::unexpected(wire::IoError{wire::IoErrorKind::InvalidData, "invalid public address"});
    return *address;
  }
  return std::unexpected(wire::IoError{wire::IoErrorKind::TimedOut, "the relay did not answer"});
}

std::optional<MediaSocket> open_media_socket(std::string relay_udp_address, wire::Bytes ticket, QuerySettings timing) {
  const auto relay = resolve_ipv4(relay_udp_address);
  if (!relay) return std::nullopt;

  UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;

  auto public_address = reflexive_address(socket.get(), *relay, ticket, timing);
  if (!public_address) return std::nullopt;
  auto local = local_candidate(socket.get(), *relay, *public_address);
  return MediaSocket{*relay, *public_address, std::move(local), std::move(socket)};
}

}  // namespace varno::transport
