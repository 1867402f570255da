#include "session/sharing/open_share.h"

#include <sodium/utils.h>

#include "async/race.h"
#include "protocol-share/control/version.h"
#include "session/codes/hex_text.h"
#include "session/sharing/peer_pairing.h"
#include "session/signalling/peer_message_transport.h"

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
  auto secret = own_device::derive_secret(input, own_device::Role::sharer, wire::as_bytes(session_id));
  sodium_memzero(input.data(), input.size());
  return secret;
}

// The wait for a viewer: pairing with one join at a time over its peer link, then its Hello, this side's
// ShareInfo and its AccessRequest.

constexpr std::int32_t other_major_reason = 1;

// A route number as JoinRequested carries it; numbers this side does not know name no route.
std::uint32_t route_of(std::int32_t wire_route) {
  const auto route = static_cast<std::uint32_t>(wire_route);
  return route > static_cast<std::uint32_t>(code_route) ? static_cast<std::uint32_t>(no_route) : route;
}

share::v1::ControlMessage share_info_of(const PeerInfo& me) {
  share::v1::ControlMessage message;
  auto& info = *message.mutable_share_info();
  info.set_protocol_major(share::protocol_major);
  info.set_protocol_minor(share::protocol_minor);
  info.set_name(me.name);
  info.mutable_device()->set_kind(me.device_kind);
  info.mutable_device()->set_os(me.os);
  info.mutable_device()->set_app_version(me.app_version);
  info.set_device_name(me.device_name);
  info.set_photo(me.photo.data(), me.photo.size());
  return message;
}

PeerInfo requester_of(const share::v1::AccessRequest& request) {
  const auto photo = wire::as_bytes(request.photo());
  const auto proof = wire::as_bytes(request.staff_proof());
  // Without a device its three texts are empty.
  return PeerInfo{.name = request.name(),
                  .device_kind = request.device().kind(),
                  .os = request.device().os(),
                  .app_version = request.device().app_version(),
                  .device_name = request.device_name(),
                  .photo = wire::Bytes(photo.begin(), photo.end()),
                  .staff_badge = wire::Bytes(proof.begin(), proof.end())};
}

// A paired viewer's Hello, this side's ShareInfo and the viewer's AccessRequest. None when the viewer speaks
// another protocol major: it was told so and its join is dropped as if it had left.
net::awaitable<SessionResult<std::optional<PendingRequest>>> question_viewer(
    SignalConnection& connection, const PeerInfo& me, std::string join_id, std::uint32_t route,
    std::shared_ptr<secure::SecureSession> session) {
  auto hello = co_await connection.receive_from_peer(session, join_id);
  if (!hello) co_return std::unexpected(std::move(hello.error()));
  if (!hello->has_hello()) co_return std::unexpected(SessionError::protocol("expected Hello"));
  if (hello->hello().protocol_major() != share::protocol_major) {
    share::v1::ControlMessage reject;
    reject.mutable_reject()->set_reason(other_major_reason);
    reject.mutable_reject()->set_locked_seconds(0);
    if (auto sent = connection.send_to_peer(*session, join_id, reject); !sent)
      co_return std::unexpected(std::move(sent.error()));
    co_return std::nullopt;
  }
  if (auto sent = connection.send_to_peer(*session, join_id, share_info_of(me)); !sent)
    co_return std::unexpected(std::move(sent.error()));

  auto request = co_await connection.receive_from_peer(session, join_id);
  if (!request) co_return std::unexpected(std::move(request.error()));
  if (!request->has_access_request()) co_return std::unexpected(SessionError::protocol("expected AccessRequest"));
  const auto& access = request->access_request();
  std::optional<Unlock> unlock;
  if (access.has_unlock()) unlock = Unlock{.ticket = access.unlock().ticket(), .secret = access.unlock().secret()};
  co_return PendingRequest{.join_id = std::move(join_id),
                           .requester = requester_of(access),
                           .unlock = std::move(unlock),
                           .session = std::move(session),
                           .route = route,
                           .viewer_minor = hello->hello().protocol_minor()};
}

// Failures of a pairing that the viewer caused: its join is refused and counted.
bool refuse_after_pairing(const secure::SecureError& error) {
  using Kind = secure::SecureError::Kind;
  return error.kind() == Kind::WrongSecret || error.kind() == Kind::Rejected || error.kind() == Kind::Protocol;
}

// Failures of the questioning that the viewer caused: a message out of place or a record that failed its checks.
bool refuse_after_questioning(const SessionError& error) {
  if (error.kind() == SessionError::Kind::Protocol) return true;
  const secure::SecureError* secure = error.secure_error();
  return secure && (secure->kind() == secure::SecureError::Kind::Rejected ||
                    secure->kind() == secure::SecureError::Kind::Protocol);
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
  // A code that still works is the answer: a new one would make the code the sharer may have read out stop
  // working. The server is asked only when there is none, or a request has used it up.
  if (auto code = routes_.usable_code()) {
    std::move(reply).send(std::move(*code));
    return {};
  }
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

SessionResult<void> OpenShare::refuse(std::string_view join_id) {
  v1::RejectAccess refusal;
  refusal.set_join_id(std::string(join_id));
  return connection_.send(std::move(refusal));
}

bool OpenShare::expired() const { return expiry_ && std::chrono::steady_clock::now() >= *expiry_; }

SessionResult<void> OpenShare::reject(std::string_view join_id, std::uint32_t route) {
  if (auto sent = refuse(join_id); !sent) return sent;
  auto& count = refusals_[route == code_route_number ? 1 : 0];
  ++count;
  if (count < refusals_before_void) return {};
  return void_route(route);
}

SessionResult<void> OpenShare::reject_and_void(std::string_view join_id, std::uint32_t route) {
  if (auto sent = refuse(join_id); !sent) return sent;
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

void OpenShare::set_displays(std::vector<varno::media::DisplayInfo> displays, std::uint32_t shown_display) {
  displays_ = std::move(displays);
  shown_display_ = shown_display;
}

net::awaitable<SessionResult<PendingRequest>> OpenShare::wait_for_request() {
  for (;;) {
    if (!routes_.link_valid && !routes_.code_valid) co_return std::unexpected(SessionError::share_voided());
    auto event = co_await next_event();
    if (!event) co_return std::unexpected(std::move(event.error()));
    // PeerLeft, stray PeerMessage records and answers of earlier joins are of no use here.
    if (!event->has_join_requested()) continue;
    std::string join_id = event->join_requested().join_id();
    const std::uint32_t route = route_of(event->join_requested().route());
    auto secret = routes_.secret_for_route(static_cast<std::int32_t>(route));
    // The server lets a code in once and has forgotten its prefix by now, whatever becomes of this request; a link
    // is used up by nothing but refusals.
    if (route == code_route_number) routes_.code_valid = false;
    // Past the expiry the user was shown, the link and code let nobody ask, whatever the server let through.
    // Nothing is counted: the routes are not worn out, they have run out of time.
    if (expired()) {
      if (auto refused = refuse(join_id); !refused) co_return std::unexpected(std::move(refused.error()));
      continue;
    }

    if (!secret) {
      if (auto refused = reject(join_id, route); !refused) co_return std::unexpected(std::move(refused.error()));
      continue;
    }

    PeerMessageTransport link(join_id, connection_);
    auto paired = co_await pair_as_sharer(link, std::move(*secret), join_id);
    if (!paired) {
      if (refuse_after_pairing(paired.error())) {
        if (auto refused = reject(join_id, route); !refused) co_return std::unexpected(std::move(refused.error()));
        continue;
      }
      // The peer link failed: the viewer left, the server refused or the connection ended (which the next turn
      // reports). No refusal is counted.
      if (paired.error().kind() == secure::SecureError::Kind::Io) continue;
      co_return std::unexpected(SessionError::secure(std::move(paired.error())));
    }

    auto questioned = co_await question_viewer(connection_, me_, join_id, route, std::move(*paired));
    if (questioned) {
      if (*questioned) co_return std::move(**questioned);
      continue;
    }
    if (questioned.error().kind() == SessionError::Kind::PeerLeft) continue;
    if (!refuse_after_questioning(questioned.error())) co_return std::unexpected(std::move(questioned.error()));
    if (auto refused = reject(join_id, route); !refused) co_return std::unexpected(std::move(refused.error()));
  }
}

}  // namespace varno::session::sharing
