#include "session/access/request_access.h"

#include <boost/asio/this_coro.hpp>

#include <functional>

#include "async/race.h"
#include "protocol-share/control/codec.h"
#include "session/control/control_receiver.h"
#include "session/media/media_step.h"

namespace varno::session::inline access {

namespace net = boost::asio;

namespace {

constexpr std::uint32_t first_minor_with_unlock = 4;
constexpr std::int32_t view_and_control = 2;

share::v1::ControlMessage access_request(const PeerInfo& me, const std::optional<Unlock>& unlock) {
  share::v1::ControlMessage message;
  auto& request = *message.mutable_access_request();
  request.set_name(me.name);
  request.mutable_device()->set_kind(me.device_kind);
  request.mutable_device()->set_os(me.os);
  request.mutable_device()->set_app_version(me.app_version);
  request.set_staff_proof(std::string(me.staff_badge.begin(), me.staff_badge.end()));
  if (unlock) {
    request.mutable_unlock()->set_ticket(unlock->ticket);
    request.mutable_unlock()->set_secret(unlock->secret);
  }
  request.set_device_name(me.device_name);
  request.set_photo(std::string(me.photo.begin(), me.photo.end()));
  return message;
}

// The server's grant of this join's session, or the refusal that the sharer's leaving stands for. Messages of
// other joins change nothing.
net::awaitable<SessionResult<v1::SessionGrant>> wait_for_grant(SignalConnection& signal, secure::SecureSession& session,
                                                               std::string join_id) {
  SessionError refusal = SessionError::declined();
  for (;;) {
    auto message = co_await signal.receive();
    if (!message) co_return std::unexpected(std::move(message.error()));
    if (message->has_peer_message() && message->peer_message().join_id() == join_id) {
      if (auto reject = relayed_reject(session, wire::as_bytes(message->peer_message().data()))) refusal = *reject;
    } else if (message->has_peer_left() && message->peer_left().join_id() == join_id) {
      co_return std::unexpected(std::move(refusal));
    } else if (message->has_session_grant() && message->session_grant().join_id() == join_id) {
      co_return std::move(*message->mutable_session_grant());
    }
  }
}

varno::media::Displays displays_of(const share::v1::Welcome& welcome) {
  varno::media::Displays displays{.displays = {}, .shown = welcome.shown_display()};
  for (const auto& display : welcome.displays())
    displays.displays.push_back(varno::media::DisplayInfo{display.id(), display.width(), display.height()});
  return displays;
}

net::awaitable<SessionResult<ViewerSession>> run_request(JoinedShare joined, PeerInfo me, std::optional<Unlock> unlock,
                                                         FlowSettings settings) {
  const auto executor = co_await net::this_coro::executor;
  if (unlock && joined.sharer_minor < first_minor_with_unlock)
    co_return std::unexpected(SessionError::update_required());
  if (auto sent = joined.connection.send_to_peer(*joined.session, joined.join_id, access_request(me, unlock)); !sent)
    co_return std::unexpected(std::move(sent.error()));

  auto grant = co_await wait_for_grant(joined.connection, *joined.session, joined.join_id);
  if (!grant) co_return std::unexpected(std::move(grant.error()));

  auto media = co_await media::connect_viewer(joined.connection, joined.join_id, std::move(*grant), joined.session,
                                              std::move(settings.media));
  if (!media) co_return std::unexpected(std::move(media.error()));

  // The first frame must be Welcome: one that does not decode fails the request rather than being skipped.
  auto frame = co_await media->control_reader.read_frame(secure::control_message_limit);
  if (!frame) co_return std::unexpected(SessionError::secure(std::move(frame.error())));
  auto first = share::decode_control_framed(*frame);
  if (!first) co_return std::unexpected(SessionError::secure(secure::SecureError::protocol("invalid control message")));
  if (!first->has_welcome()) co_return std::unexpected(SessionError::protocol("expected Welcome"));
  const auto& welcome = first->welcome();
  const bool control = welcome.permission() == view_and_control;

  ClipboardGate gate(control, joined.sharer_minor >= 2, welcome.clipboard());
  auto files = FileSession::start(executor, control, joined.sharer_minor >= 3, largest_file_bytes,
                                  FileSessionWiring{media->connection, media->channels, media->control_sender, nullptr});
  co_return ViewerSession(executor, ViewerSetup{.signal = std::move(joined.connection),
                                                .join_id = std::move(joined.join_id),
                                                .media = std::move(*media),
                                                .clipboard = std::move(gate),
                                                .files = std::move(files),
                                                .displays = displays_of(welcome),
                                                .sharer_protocol_minor = joined.sharer_minor,
                                                .control_allowed = control,
                                                .timing = std::move(settings.timing)});
}

}  // namespace

net::awaitable<AccessOutcome> request_access(JoinedShare joined, PeerInfo me, std::optional<Unlock> unlock,
                                             std::shared_ptr<async::Wake> stop, FlowSettings settings) {
  // Whichever ends first decides; the other is cancelled and what it holds is released.
  auto request = run_request(std::move(joined), std::move(me), std::move(unlock), std::move(settings));
  auto stopped = stop->wait();
  auto raced = async::race(std::move(request), std::move(stopped));
  auto first = co_await std::move(raced);
  if (first.first == 1) co_return Cancelled{};
  auto& result = *first.a;
  if (!result) co_return std::move(result.error());
  co_return std::move(*result);
}

}  // namespace varno::session::access
