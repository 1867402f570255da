#include "daemon/service_requests.h"

#include <poll.h>

#include <array>

#include "helper/helper_main.h"

namespace varno::service::inline daemon {

std::expected<void, platform::LocalPipeError> RequestStream::read_exact(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    auto n = read_some(into.subspan(done));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return std::unexpected(platform::LocalPipeError::Closed);
    done += *n;
  }
  return {};
}

std::expected<std::size_t, platform::LocalPipeError> SocketRequestStream::read_some(std::span<std::uint8_t> into) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::unexpected(platform::LocalPipeError::TimedOut);
    pollfd p{.fd = socket_.native_handle(), .events = POLLIN, .revents = 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) return std::unexpected(platform::LocalPipeError::Failed);
    if (ready > 0) return socket_.read_some(into);
  }
}

std::optional<ServiceRequest> read_service_request(RequestStream& in, const std::function<bool()>& trusted) {
  std::array<std::uint8_t, 1> command{};
  if (!in.read_exact(command)) return std::nullopt;
  switch (command[0]) {
    case 1: {
      if (!trusted()) return std::nullopt;
      std::string token(32, '\0');
      if (!in.read_exact(std::span(reinterpret_cast<std::uint8_t*>(token.data()), token.size()))) return std::nullopt;
      if (!is_helper_token(token)) return std::nullopt;
      return request::StartHelper{std::move(token)};
    }
    case 2: return request::SecureAttention{};
    case 3: return request::TrustQuery{trusted()};
    case 4: {
      if (!trusted()) return std::nullopt;
      std::array<std::uint8_t, 4> b{};
      if (!in.read_exact(b)) return std::nullopt;
      const std::uint32_t size = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                 std::uint32_t{b[3]} << 24;
      if (size == 0 || size > platform::max_installer_bytes) return std::nullopt;
      return request::InstallUpdate{size};
    }
    default: return std::nullopt;
  }
}

}  // namespace varno::service::daemon
