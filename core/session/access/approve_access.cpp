#include "session/access/approve_access.h"

#include <boost/asio/this_coro.hpp>

#include "session/media/media_step.h"

namespace varno::session::inline access {

namespace net = boost::asio;

namespace {

constexpr std::int32_t view_only = 1;
constexpr std::int32_t view_and_control = 2;

// The server's grant of the session of `join_id`. Messages of other joins are dropped with everything else: a
// second viewer who leaves while this one is being let in must not end this approval.
net::awaitable<SessionResult<v1::SessionGrant>> wait_for_grant(SignalConnection& signal, std::string join_id) {
  for (;;) {
    auto message = co_await signal.receive();
    if (!message) co_return std::unexpected(std::move(message.error()));
    if (message->has_session_grant() && message->session_grant().join_id() == join_id)
      co_return std::move(*message->mutable_session_grant());
    if (message->has_peer_left() && message->peer_left().join_id() == join_id)
      co_return std::unexpected(SessionError::peer_left());
  }
}

share::v1::ControlMessage welcome(std::int32_t permission, const ClipboardGate& clipboard,
                                  const varno::media::Displays& shown) {
  share::v1::ControlMessage message;
  auto& body = *message.mutable_welcome();
  body.set_permission(permission);
  body.set_codec("h264");
  for (const auto& display : shown.displays) {
    auto& record = *body.add_displays();
    record.set_id(display.id);
    record.set_width(display.width);
    record.set_height(display.height);
    record.set_rotation(0);
  }
  body.set_clipboard(clipboard.is_open());
  body.set_shown_display(shown.shown);
  return message;
}

// What approval needs of the share, which is released before the session is set up.
net::awaitable<SessionResult<SharerSession>> set_up_session(SignalConnection signal, varno::media::Displays displays,
                                                            PendingRequest request, bool control, bool clipboard,
                                                            FlowSettings settings) {
  const auto executor = co_await net::this_coro::executor;
  ClipboardGate gate(control, request.viewer_minor >= 2, clipboard);
  const std::int32_t permission = control ? view_and_control : view_only;

  v1::ApproveAccess approval;
  approval.set_join_id(request.join_id);
  approval.set_permission(permission);
  if (auto sent = signal.send(std::move(approval)); !sent) co_return std::unexpected(std::move(sent.error()));

  auto grant = co_await wait_for_grant(signal, request.join_id);
  if (!grant) co_return std::unexpected(std::move(grant.error()));

  const PeerInput input = control ? PeerInput::accepted : PeerInput::refused;
  auto media = co_await media::connect_sharer(signal, request.join_id, *grant, request.session, input,
                                              std::move(settings.media));
  if (!media) co_return std::unexpected(std::move(media.error()));

  std::vector<share::v1::ControlMessage> first{welcome(permission, gate, displays)};
  if (auto sent = co_await media->control_sender->send(std::move(first)); !sent)
    co_return std::unexpected(SessionError::secure(std::move(sent.error())));

  auto pace = std::make_shared<varno::media::PaceLimit>();
  auto files = FileSession::start(
      executor, control, request.viewer_minor >= 3, file_size_limit(*grant),
      FileSessionWiring{media->connection, media->channels, media->control_sender, pace});
  co_return SharerSession(executor, SharerSetup{.signal = std::move(signal),
                                                .join_id = std::move(request.join_id),
                                                .media = std::move(*media),
                                                .clipboard = std::move(gate),
                                                .files = std::move(files),
                                                .pace = std::move(pace),
                                                .displays = std::move(displays),
                                                .viewer_protocol_minor = request.viewer_minor,
                                                .control_allowed = control,
                                                .timing = std::move(settings.timing)});
}

}  // namespace

net::awaitable<SessionResult<SharerSession>> approve_access(OpenShare share, PendingRequest request, bool control,
                                                            bool clipboard, FlowSettings settings) {
  varno::media::Displays displays{share.displays(), share.shown_display()};
  SignalConnection signal = std::move(share).take_connection();
  {
    // The rest of the share goes now: a code requester still waiting sees its reply closed.
    const OpenShare released = std::move(share);
  }
  return set_up_session(std::move(signal), std::move(displays), std::move(request), control, clipboard,
                        std::move(settings));
}

}  // namespace varno::session::access
