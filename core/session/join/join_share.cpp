#include "session/join/join_share.h"

#include <sodium/utils.h>

#include <algorithm>
#include <array>

#include "protocol-rendezvous/receive.h"
#include "protocol-share/control/version.h"
#include "session/codes/own_device.h"
#include "session/signalling/peer_message_transport.h"
#include "session/sharing/peer_pairing.h"

namespace varno::session::inline join {

namespace net = boost::asio;

namespace {

constexpr std::int32_t other_major_reason = 1;

// The pairing secret and the session id to join by link, agreed with the other device through an ask.
net::awaitable<SessionResult<JoinLink>> ask_own_device(SignalConnection& connection, JoinOwnDevice device) {
  v1::AskOwnDevice ask;
  ask.set_device_id(device.device_id);
  if (auto sent = connection.send(std::move(ask)); !sent) co_return std::unexpected(std::move(sent.error()));
  auto reply = co_await connection.receive();
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  auto shared = rendezvous::expect_reply<v1::OwnDeviceShared>(std::move(*reply));
  if (!shared) co_return std::unexpected(SessionError::protocol(shared.error().text));

  std::array<std::uint8_t, 64> input{};
  std::ranges::copy(device.private_key.bytes, input.begin());
  std::ranges::copy(device.device_key, input.begin() + 32);
  auto secret = own_device::derive_secret(input, own_device::Role::viewer, wire::as_bytes(shared->session_id()));
  sodium_memzero(input.data(), input.size());
  if (!secret) co_return std::unexpected(std::move(secret.error()));
  co_return JoinLink{.session_id = shared->session_id(), .secret = std::move(*secret)};
}

// Sends the join request for a link or a code and returns the pairing secret that goes with it.
SessionResult<std::string> ask_to_join(SignalConnection& connection, const JoinTarget& target) {
  if (const auto* code = std::get_if<JoinCode>(&target)) {
    v1::JoinByCode join;
    join.set_prefix(code->prefix);
    if (auto sent = connection.send(std::move(join)); !sent) return std::unexpected(std::move(sent.error()));
    return code->rest;
  }
  const auto& link = std::get<JoinLink>(target);
  v1::JoinByLink join;
  join.set_session_id(link.session_id);
  if (auto sent = connection.send(std::move(join)); !sent) return std::unexpected(std::move(sent.error()));
  return link.secret;
}

share::v1::ControlMessage viewer_hello() {
  share::v1::ControlMessage message;
  auto& hello = *message.mutable_hello();
  hello.set_protocol_major(share::protocol_major);
  hello.set_protocol_minor(share::protocol_minor);
  hello.add_codecs(std::string(share::video_codec));
  hello.set_screen_width(0);
  hello.set_screen_height(0);
  return message;
}

PeerInfo sharer_of(const share::v1::ShareInfo& info) {
  const auto photo = wire::as_bytes(info.photo());
  // Without a device its three texts are empty.
  return PeerInfo{.name = info.name(),
                  .device_kind = info.device().kind(),
                  .os = info.device().os(),
                  .app_version = info.device().app_version(),
                  .device_name = info.device_name(),
                  .photo = wire::Bytes(photo.begin(), photo.end()),
                  .staff_badge = {}};
}

}  // namespace

net::awaitable<SessionResult<JoinedShare>> join_share(std::string server_url, HelloIdentity identity,
                                                      SignalSettings settings, JoinTarget target) {
  auto connection =
      co_await SignalConnection::connect(std::move(server_url), std::move(identity), std::move(settings));
  if (!connection) co_return std::unexpected(std::move(connection.error()));

  if (auto* device = std::get_if<JoinOwnDevice>(&target)) {
    auto link = co_await ask_own_device(*connection, std::move(*device));
    if (!link) co_return std::unexpected(std::move(link.error()));
    target = std::move(*link);
  }
  auto secret = ask_to_join(*connection, target);
  if (!secret) co_return std::unexpected(std::move(secret.error()));
  auto reply = co_await connection->receive();
  if (!reply) co_return std::unexpected(std::move(reply.error()));
  auto accepted = rendezvous::expect_reply<v1::JoinAccepted>(std::move(*reply));
  if (!accepted) co_return std::unexpected(SessionError::protocol(accepted.error().text));
  std::string join_id = accepted->join_id();

  PeerMessageTransport link(join_id, *connection);
  auto session = co_await pair_as_viewer(link, std::move(*secret), join_id);
  // Whatever ends the pairing on this side (a wrong secret, the sharer refusing or leaving, the server or the
  // connection failing) means the code or link did not work; the link's own failure stays in the text.
  if (!session) co_return std::unexpected(SessionError::secure(std::move(session.error())));

  if (auto sent = connection->send_to_peer(**session, join_id, viewer_hello()); !sent)
    co_return std::unexpected(std::move(sent.error()));
  auto answer = co_await connection->receive_from_peer(*session, join_id);
  if (!answer) co_return std::unexpected(std::move(answer.error()));
  if (answer->has_reject() && answer->reject().reason() == other_major_reason)
    co_return std::unexpected(SessionError::update_required());
  if (!answer->has_share_info()) co_return std::unexpected(SessionError::protocol("expected ShareInfo"));
  const auto& info = answer->share_info();
  if (info.protocol_major() != share::protocol_major) co_return std::unexpected(SessionError::update_required());

  co_return JoinedShare{.connection = std::move(*connection),
                        .join_id = std::move(join_id),
                        .sharer = sharer_of(info),
                        .session = std::move(*session),
                        .sharer_minor = info.protocol_minor()};
}

}  // namespace varno::session::join
