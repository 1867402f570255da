#include "session/sharing/open_share.h"

#include <sodium/utils.h>

#include "async/race.h"
#include "session/codes/hex_text.h"

namespace varno::session::inline sharing {

namespace net = boost::asio;

namespace {

constexpr std::int64_t longest_lifetime_ms = 24 * 60 * 60 * 1000;
constexpr std::size_t link_secret_bytes = 16;
constexpr auto code_route_number = static_cast<std::uint32_t>(code_route);

// The share's expiry on this machine's monotonic clock, from the server's own clock readings.
std::optional<std::chrono::steady_clock::time_point> expiry_from(std::int64_t server_time_ms,
                                                                 std::int64_t expires_at_ms) {
  if (server_time_ms <= 0 || expires_at_ms <= server_time_ms) return std::nullopt;
  // Both are positive here, so the difference cannot overflow.
  const std::int64_t lifetime_ms = expires_at_ms - server_time_ms;
  if (lifetime_ms > longest_lifetime_ms) return std::nullopt;
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetime_ms);
}

SessionResult<std::string> link_secret(const std::optional<ShareAsk>& ask, const std::string& session_id) {
  if (!ask) return random_hex(link_secret_bytes);
  std::array<std::uint8_t, 64> input{};
  std::copy(ask->private_key.bytes.begin(), ask->private_key.bytes.end(), input.begin());
  std::copy(ask->device_key.begin(), ask->device_key.end(), input.begin() + 32);
  auto secret = own_device::derive_secret(input, own_device::Role::sharer, as_bytes(session_id));
  sodium_memzero(input.data(), input.size());
  return secret;
}

}  // namespace

net::awaitable<SessionResult<OpenShare>> register_share(std::string server_url, HelloIdentity identity,
                                                        SignalSettings settings, PeerInfo me,
                                                        std::optional<ShareAsk> ask) {
  auto connection =
      co_await SignalConnection::connect(std::move(server_url), std::move(identity), std::move(settings));
  if (!connection) co_return std::unexpected(std::move(connection.error()));
  v1::RegisterShare request;
  if (ask) request.set_ask_id(ask->ask_id);
  if (auto sent = connection->send(std::move(request)); !sent) co_return std::unexpected(std::move(sent.error()));
  auto reply = co_await connection->receive();
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  if (!reply->has_share_registered()) co_return std::unexpected(SessionError::protocol("expected ShareRegistered"));
  const auto& registered = reply->share_registered();
  const auto expiry = expiry_from(connection->server_time_ms(), registered.expires_at_ms());

  auto secret = link_secret(ask, registered.session_id());
  if (!secret) co_return std::unexpected(std::move(secret.error()));
  ShareRoutes routes{.session_id = registered.session_id(), .link_secret = std::move(*secret)};
  co_return OpenShare(std::move(*connection), std::move(routes), std::move(me), expiry);
}

net::awaitable<SessionResult<v1::Envelope>> OpenShare::next_event() {
  for (;;) {
    // Both waits run until the first ends; the other is then stopped, and whatever it still took is handled
    // too, so that neither a server message nor a code request is lost when both come at once.
    auto both = async::race(connection_.receive(), code_requests_.queue().pop());
    auto raced = co_await std::move(both);
    std::optional<v1::Envelope> event;
    const auto take_message = [&]() -> SessionResult<void> {
      if (!raced.a) return {};
      auto handled = handle_message(std::move(*raced.a));
      if (!handled) return std::unexpected(std::move(handled.error()));
      event = std::move(*handled);
      return {};
    };
    const auto take_request = [&]() -> SessionResult<void> {
      if (!raced.b || !*raced.b) return {};
      return take_code_request(std::move(**raced.b));
    };
    auto first = raced.first == 0 ? take_message() : take_request();
    if (!first) co_return std::unexpected(std::move(first.error()));
    auto second = raced.first == 0 ? take_request() : take_message();
    if (!second) co_return std::unexpected(std::move(second.error()));
    if (event) co_return std::move(*event);
  }
}

SessionResult<std::optional<v1::Envelope>> OpenShare::handle_message(SessionResult<v1::Envelope> message) {
  if (!message) {
    if (message.error().kind() != SessionError::Kind::Server || !pending_code_)
      return std::unexpected(std::move(message.error()));
    std::move(*pending_code_).send(std::unexpected(std::move(message.error())));
    pending_code_.reset();
    return std::nullopt;
  }
  if (!message->has_backup_code_issued()) return std::move(*message);
  // The code secret is kept even when nobody waits for the code any more: the server routes the prefix to us.
  auto code = routes_.code_from_prefix(message->backup_code_issued().prefix());
  if (pending_code_) {
    std::move(*pending_code_).send(std::move(code));
    pending_code_.reset();
  }
  return std::nullopt;
}

SessionResult<void> OpenShare::take_code_request(CodeReply reply) {
  // An older request still waiting for the server sees its reply closed.
  pending_code_ = std::move(reply);
  return connection_.send(v1::RequestBackupCode{});
}

net::awaitable<SessionResult<void>> OpenShare::wait_until_withdrawn(std::string join_id) {
  for (;;) {
    auto event = co_await next_event();
    if (!event) co_return std::unexpected(std::move(event.error()));
    if (event->has_peer_left() && event->peer_left().join_id() == join_id) co_return SessionResult<void>{};
  }
}

SessionResult<void> OpenShare::reject(std::string_view join_id, std::uint32_t route) {
  v1::RejectAccess refusal;
  refusal.set_join_id(std::string(join_id));
  if (auto sent = connection_.send(std::move(refusal)); !sent) return sent;
  auto& count = refusals_[route == code_route_number ? 1 : 0];
  ++count;
  if (count < refusals_before_void) return {};
  return void_route(route);
}

SessionResult<void> OpenShare::reject_and_void(std::string_view join_id, std::uint32_t route) {
  v1::RejectAccess refusal;
  refusal.set_join_id(std::string(join_id));
  if (auto sent = connection_.send(std::move(refusal)); !sent) return sent;
  return void_route(route);
}

SessionResult<void> OpenShare::void_route(std::uint32_t route) {
  if (route == code_route_number) {
    routes_.code_valid = false;
  } else {
    routes_.link_valid = false;
  }
  v1::VoidRoute voided;
  voided.set_route(static_cast<std::int32_t>(route));
  return connection_.send(std::move(voided));
}

SessionResult<void> OpenShare::withdraw() && {
  OpenShare released = std::move(*this);
  return released.connection_.send(v1::StopShare{});
}

void OpenShare::set_displays(std::vector<DisplayInfo> displays, std::uint32_t shown_display) {
  displays_ = std::move(displays);
  shown_display_ = shown_display;
}

}  // namespace varno::session::sharing
