#pragma once
// The service socket's requests: one per connection, a command byte and what that command needs, answered with
// one status byte (1 done, 0 refused or failed, with no reason). Numbers are little-endian.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "varno/platform/local_pipes.h"

namespace varno::service::inline daemon {

// Where a request's bytes come from.
class RequestStream {
 public:
  virtual ~RequestStream() = default;
  // Reads at most into.size() bytes: 0 at the end of the stream, a failure on an error or when time ran out.
  [[nodiscard]] virtual std::expected<std::size_t, platform::LocalPipeError> read_some(std::span<std::uint8_t> into) = 0;
  // Reads exactly into.size() bytes; the end of the stream before that is Closed.
  [[nodiscard]] std::expected<void, platform::LocalPipeError> read_exact(std::span<std::uint8_t> into);
};

// A connected socket whose reads fail once the deadline has passed, so a silent client cannot hold its
// connection for ever.
class SocketRequestStream : public RequestStream {
 public:
  SocketRequestStream(platform::PipeStream& socket, std::chrono::steady_clock::time_point deadline)
      : socket_(socket), deadline_(deadline) {}
  void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
  [[nodiscard]] std::expected<std::size_t, platform::LocalPipeError> read_some(std::span<std::uint8_t> into) override;

 private:
  platform::PipeStream& socket_;
  std::chrono::steady_clock::time_point deadline_;
};

namespace request {
struct StartHelper {
  std::string token;
};
struct SecureAttention {};
struct TrustQuery {
  bool trusted = false;
};
struct InstallUpdate {
  std::uint32_t size = 0;  // the installer's bytes follow on the stream
};
}  // namespace request

using ServiceRequest =
    std::variant<request::StartHelper, request::SecureAttention, request::TrustQuery, request::InstallUpdate>;

// Reads one request. trusted runs the caller check: for a helper start and an installer before anything after
// the command byte is read, so an untrusted caller's bytes are never looked at. None means the answer is 0.
[[nodiscard]] std::optional<ServiceRequest> read_service_request(RequestStream& in, const std::function<bool()>& trusted);

}  // namespace varno::service::daemon
