// The viewer's access request, the wait for the session's end, leaving, and ordering an offered update.
#include <boost/asio/this_coro.hpp>

#include "api/join/join_handle.h"
#include "api/media/viewer_video.h"
#include "api/share/peer_info_convert.h"
#include "api/share/quick_share_settings.h"
#include "api/share/share_failure.h"
#include "protocol-share/control/control_values.h"
#include "session/access/request_access.h"
#include "wire/debug_log.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

constexpr std::uint32_t stopped = close_reason_to_wire(share::CloseReason::user_stopped);
constexpr std::uint32_t away_too_long = close_reason_to_wire(share::CloseReason::viewer_away);
constexpr std::uint32_t updating = close_reason_to_wire(share::CloseReason::updating);

}  // namespace

net::awaitable<std::expected<bool, ShareFailure>> JoinHandle::request_access(PeerInfo me,
                                                                            std::optional<session::Unlock> unlock) {
  auto stage = co_await stage_.lock();
  // Another stage stays as it is: a running session is not dropped by a second request.
  if (!std::holds_alternative<ViewerJoined>(*stage)) co_return std::unexpected(ShareFailure::unexpected);
  ViewerStage taken = stage.take();
  auto* joined = std::get_if<ViewerJoined>(&taken);
  wire::note_own_ask(std::string("request access, unlock ") + (unlock ? "true" : "false"));

  auto request = session::request_access(std::move(joined->joined), to_session(me), std::move(unlock),
                                         stop_requested_, flow_settings());
  auto ended = co_await std::move(request);
  if (std::holds_alternative<session::Cancelled>(ended)) {
    wire::note_own_ask("request access: cancelled");
    co_return std::unexpected(ShareFailure::cancelled);
  }
  if (auto* error = std::get_if<session::SessionError>(&ended)) {
    wire::note_own_ask("request access: Some(" + error->debug() + ")");
    if (error->kind() == session::SessionError::Kind::Locked) locked_seconds_.store(error->locked_seconds());
    co_return std::unexpected(share_session_failure(*error));
  }
  wire::note_own_ask("request access: None");
  auto& session = std::get<session::ViewerSession>(ended);
  if (session.control_allowed) {
    // Without its input channel a session with control is of no use: it ends, and so does the request.
    auto open = input_->open_channel(session.parts.connection, session_tasks_);
    auto opened = co_await std::move(open);
    if (!opened) {
      wire::note_own_ask("request access: no input channel");
      auto end = session::ViewerSession::end(std::move(session), stopped);
      (void)co_await std::move(end);
      co_return std::unexpected(share_session_failure(session::SessionError::failed_send(opened.error())));
    }
  }
  publish(session);
  auto executor = co_await net::this_coro::executor;
  (void)clipboard_.set(start_session_clipboard(executor, session.parts));
  media_api::start_viewer_media(session.renew_video_idle_queue(), session.sharer_protocol_minor, media_,
                                session_tasks_);
  const bool control = session.control_allowed;
  stage.set(ViewerRunning{std::move(session)});
  co_return control;
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle::wait_until_ended() {
  auto stage = co_await stage_.lock();
  auto* running = std::get_if<ViewerRunning>(&*stage);
  if (running == nullptr) co_return std::unexpected(ShareFailure::unexpected);

  auto end = running->session.wait_until_ended(stop_requested_);
  auto ended = co_await std::move(end);
  if (std::holds_alternative<session::ViewerEndNotice>(ended)) co_return std::unexpected(ShareFailure::cancelled);
  const session::EndCode code = std::get<session::EndCode>(ended);
  stop_side_tasks();
  // The session is over: it is let go without a message.
  (void)stage.take();
  if (code == updating) co_return std::unexpected(ShareFailure::peerUpdating);
  co_return std::expected<void, ShareFailure>{};
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle::leave(bool away) {
  stop_requested_->notify_one();
  auto stage = co_await stage_.lock();
  stop_side_tasks();
  ViewerStage taken = stage.take();
  auto* running = std::get_if<ViewerRunning>(&taken);
  if (running == nullptr) co_return std::expected<void, ShareFailure>{};
  auto end = session::ViewerSession::end(std::move(running->session), away ? away_too_long : stopped);
  auto ended = co_await std::move(end);
  if (!ended) co_return std::unexpected(share_session_failure(ended.error()));
  co_return std::expected<void, ShareFailure>{};
}

net::awaitable<std::expected<void, ShareFailure>> JoinHandle::ask_for_update() {
  auto parts = update_wiring_.get();
  if (!parts) co_return std::unexpected(ShareFailure::unexpected);
  std::string version = parts->offered->offered_version();
  if (version.empty()) co_return std::expected<void, ShareFailure>{};
  std::vector<share::v1::ControlMessage> order(1);
  order[0].mutable_update_now()->set_version(std::move(version));
  auto send = parts->sender->send(std::move(order));
  auto sent = co_await std::move(send);
  if (!sent) co_return std::unexpected(share_session_failure(session::SessionError::failed_send(sent.error())));
  co_return std::expected<void, ShareFailure>{};
}

}  // namespace varno::api
