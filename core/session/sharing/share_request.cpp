// The sharer's wait for a viewer: pairing with one join at a time over its peer link, then its Hello, this
// side's ShareInfo and its AccessRequest.
#include "session/sharing/open_share.h"
#include "session/signalling/peer_message_transport.h"
#include "session/sharing/peer_pairing.h"
#include "protocol-share/control/version.h"

namespace varno::session::inline sharing {

namespace net = boost::asio;

namespace {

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
  const auto photo = as_bytes(request.photo());
  const auto proof = as_bytes(request.staff_proof());
  // Without a device its three texts are empty.
  return PeerInfo{.name = request.name(),
                  .device_kind = request.device().kind(),
                  .os = request.device().os(),
                  .app_version = request.device().app_version(),
                  .device_name = request.device_name(),
                  .photo = Bytes(photo.begin(), photo.end()),
                  .staff_badge = Bytes(proof.begin(), proof.end())};
}

// A paired viewer's Hello, this side's ShareInfo and the viewer's AccessRequest. None when the viewer speaks
// another protocol major: it was told so and its join is dropped as if it had left.
net::awaitable<SessionResult<std::optional<PendingRequest>>> question_viewer(SignalConnection& connection,
                                                                             const PeerInfo& me, std::string join_id,
                                                                             std::uint32_t route,
                                                                             std::shared_ptr<SecureSession> session) {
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
bool refuse_after_pairing(const SecureError& error) {
  using Kind = SecureError::Kind;
  return error.kind() == Kind::WrongSecret || error.kind() == Kind::Rejected || error.kind() == Kind::Protocol;
}

// Failures of the questioning that the viewer caused: a message out of place or a record that failed its checks.
bool refuse_after_questioning(const SessionError& error) {
  if (error.kind() == SessionError::Kind::Protocol) return true;
  const SecureError* secure = error.secure_error();
  return secure && (secure->kind() == SecureError::Kind::Rejected || secure->kind() == SecureError::Kind::Protocol);
}

}  // namespace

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
      if (paired.error().kind() == SecureError::Kind::Io) continue;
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
