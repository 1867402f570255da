// The sharer's decision and its running session: approving, the waits for the first frame and the end, and the
// two ways to end it.
#include <boost/asio/this_coro.hpp>


#include "api/media/capture_environment.h"
#include "api/input/input_receiver.h"
#include "api/media/sharer_media.h"
#include "api/share/quick_share_settings.h"
#include "api/share/share_failure.h"
#include "api/share/share_handle.h"
#include "async/blocking.h"
#include "async/race.h"
#include "host/service_pipe.h"
#include "wire/debug_log.h"
#include "protocol-share/control/control_values.h"
#include "session/access/approve_access.h"
#include "video/capture_slot.h"

namespace varno::api {

namespace net = boost::asio;

namespace {

constexpr std::uint32_t stopped = close_reason_to_wire(share::CloseReason::user_stopped);
constexpr std::uint32_t capture_failed = close_reason_to_wire(share::CloseReason::sharer_failed);
constexpr std::uint32_t updating = close_reason_to_wire(share::CloseReason::updating);

ConnectionPath path_of(session::MediaPath path) {
  switch (path) {
    case session::MediaPath::direct_quic: return ConnectionPath::direct;
    case session::MediaPath::relay_quic: return ConnectionPath::quicRelay;
    case session::MediaPath::relay_link: return ConnectionPath::wssRelay;
  }
  return ConnectionPath::unknown;
}

}  // namespace

void ShareHandle::publish(const session::SharerSession& session) {
  (void)files_.set(std::make_shared<session::FileSession>(session.parts.files.clone()));
  (void)update_wiring_.set(SharerUpdateWiring{.sender = session.parts.control_sender,
                                                 .last_offered = session.parts.targets->update_offer,
                                                 .viewer_minor = session.viewer_protocol_minor});
  (void)update_orders_.set(session.update_orders());
}

net::awaitable<std::expected<ConnectionPath, ShareFailure>> ShareHandle::approve(bool control, bool clipboard) {
  wire::note_own_ask(std::string("approve, control ") + (control ? "true" : "false"));
  decide();
  // Held until the session runs. A stop that comes while the server and the viewer answer waits for that part of
  // the approval; one that comes while the capture starts ends the approval at once.
  auto stage = co_await stage_.lock();
  // Another stage stays as it is: a live request or session is not dropped by a call made out of turn.
  if (!std::holds_alternative<SharerRequested>(*stage)) co_return std::unexpected(ShareFailure::unexpected);
  SharerStage taken = stage.take();
  auto* requested = std::get_if<SharerRequested>(&taken);

  const auto& environment = media_api::capture_environment();
  if (environment.desktop) {
    auto displays = media_api::displays_for_welcome(*environment.desktop);
    requested->share.set_displays(std::move(displays.displays), displays.shown);
  }

  auto approval = session::approve_access(std::move(requested->share), std::move(requested->request), control,
                                          clipboard, flow_settings());
  auto approved = co_await std::move(approval);
  if (!approved) co_return std::unexpected(share_session_failure(approved.error()));
  const auto path = path_of(approved->parts.path);
  publish(*approved);
  auto executor = co_await net::this_coro::executor;
  (void)clipboard_.set(start_session_clipboard(std::move(executor), approved->parts));
  // The viewer's input is listened to before the capture starts; without control it is read and dropped.
  session_tasks_.spawn(input::receive_input(approved->parts.channels, control, input::desktop_input_targets()));

  // Capture runs through the helper when control was granted, so that administrator windows can be reached. A
  // stop that comes while the capture starts or the service is asked ends the approval at once.
  auto media = media_api::start_sharer_media(*approved, control, {capture_gave_up_, video_sender_ended_},
                                             session_tasks_, environment, this, stop_requested_);
  auto started = co_await std::move(media);
  bool stopped_meanwhile = !started && std::holds_alternative<media_api::StoppedWhileStarting>(started.error());
  if (started && control && video::capture_slot().helper_absent()) {
    auto report = report_admin_windows(*approved);
    stopped_meanwhile = !co_await std::move(report);
  }
  if (!started || stopped_meanwhile) {
    tear_down_side_tasks();
    auto end = session::SharerSession::end(std::move(*approved), stopped_meanwhile ? stopped : capture_failed);
    (void)co_await std::move(end);
    co_return std::unexpected(stopped_meanwhile ? ShareFailure::cancelled : ShareFailure::captureFailed);
  }
  stage.set(SharerRunning{std::move(*approved)});
  co_return path;
}

net::awaitable<bool> ShareHandle::report_admin_windows(const session::SharerSession& session) {
  // 0: no service answers; 1: the service refuses this program; 2: it trusts it. The service may take long to
  // answer: the question waits on the blocking pool, and the share's stop ends the wait.
  auto asking = async::run_blocking_abandonable(
      [places = media_api::capture_environment().places] { return host::ask_service_trust(places); });
  auto stopping = stop_requested_->wait();
  auto raced = async::race(std::move(asking), std::move(stopping));
  auto answer = co_await std::move(raced);
  if (answer.first == 1) co_return false;
  const int trust = *answer.a;
  const std::int32_t reason = trust == 0 ? 1 : trust == 1 ? 2 : 0;
  admin_windows_reachable_.store(false);
  admin_service_refuses_.store(trust == 1);
  std::vector<share::v1::ControlMessage> unreachable(1);
  unreachable[0].mutable_admin_windows_unreachable()->set_reason(reason);
  auto send = session.parts.control_sender->send(std::move(unreachable));
  (void)co_await std::move(send);
  co_return true;
}

net::awaitable<ShareFailure> ShareHandle::end_for_capture_failure(const Guard& stage) {
  tear_down_side_tasks();
  SharerStage taken = stage.take();
  if (auto* running = std::get_if<SharerRunning>(&taken)) {
    auto end = session::SharerSession::end(std::move(running->session), capture_failed);
    (void)co_await std::move(end);
  }
  co_return ShareFailure::captureFailed;
}

// A session ends only with the peer's Close reasons: the server's word on a running session (PeerLeft and its
// reason) never carries who ended it, so no end answers notMe.
std::expected<void, ShareFailure> ShareHandle::ended_with(session::EndCode code) {
  switch (share::close_reason_from_wire(code)) {
    case share::CloseReason::viewer_away: return std::unexpected(ShareFailure::peerAwayTooLong);
    case share::CloseReason::sharer_failed: return std::unexpected(ShareFailure::peerCaptureFailed);
    case share::CloseReason::updating: return std::unexpected(ShareFailure::peerUpdating);
    case share::CloseReason::user_stopped: return {};
  }
  return {};
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle::wait_for_first_frame() {
  auto stage = co_await stage_.lock();
  auto* running = std::get_if<SharerRunning>(&*stage);
  if (running == nullptr) co_return std::unexpected(ShareFailure::unexpected);

  using session::FirstFrameNotice;
  session::NoticeWakes<FirstFrameNotice> notices{{FirstFrameNotice::stop_requested, stop_requested_},
                                                 {FirstFrameNotice::video_sender_ended, video_sender_ended_},
                                                 {FirstFrameNotice::capture_gave_up, capture_gave_up_}};
  auto first = running->session.wait_for_first_frame(std::move(notices));
  auto ended = co_await std::move(first);
  // The session's outcome, then the notices in the order they were given.
  if (auto* reported = std::get_if<session::SessionResult<void>>(&ended)) {
    if (!*reported) co_return std::unexpected(share_session_failure(reported->error()));
    co_return std::expected<void, ShareFailure>{};
  }
  switch (std::get<FirstFrameNotice>(ended)) {
    case FirstFrameNotice::stop_requested: co_return std::unexpected(ShareFailure::cancelled);
    case FirstFrameNotice::video_sender_ended: co_return std::unexpected(ShareFailure::network);
    case FirstFrameNotice::capture_gave_up: break;
  }
  auto failure = end_for_capture_failure(stage);
  co_return std::unexpected(co_await std::move(failure));
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle::wait_until_ended() {
  auto stage = co_await stage_.lock();
  auto* running = std::get_if<SharerRunning>(&*stage);
  if (running == nullptr) co_return std::unexpected(ShareFailure::unexpected);

  using session::SharerEndNotice;
  session::NoticeWakes<SharerEndNotice> notices{{SharerEndNotice::stop_requested, stop_requested_},
                                                {SharerEndNotice::ending_for_update, ending_for_update_},
                                                {SharerEndNotice::video_sender_ended, video_sender_ended_},
                                                {SharerEndNotice::capture_gave_up, capture_gave_up_}};
  auto end = running->session.wait_until_ended(std::move(notices));
  auto ended = co_await std::move(end);
  // The session's end code, then the notices in the order they were given.
  if (const auto* code = std::get_if<session::EndCode>(&ended)) {
    tear_down_side_tasks();
    // The session is over: it is let go without a message.
    (void)stage.take();
    co_return ended_with(*code);
  }
  switch (std::get<SharerEndNotice>(ended)) {
    case SharerEndNotice::stop_requested: co_return std::unexpected(ShareFailure::cancelled);
    case SharerEndNotice::ending_for_update: co_return std::unexpected(ShareFailure::updating);
    case SharerEndNotice::video_sender_ended: co_return std::unexpected(ShareFailure::network);
    case SharerEndNotice::capture_gave_up: break;
  }
  auto failure = end_for_capture_failure(stage);
  co_return std::unexpected(co_await std::move(failure));
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle::stop() {
  wire::note_own_ask("share stop");
  stop_requested_->notify_one();
  decide();
  auto stage = co_await stage_.lock();
  tear_down_side_tasks();
  SharerStage taken = stage.take();
  session::SessionResult<void> ended;
  if (auto* waiting = std::get_if<SharerWaiting>(&taken)) {
    ended = std::move(waiting->share).withdraw();
  } else if (auto* requested = std::get_if<SharerRequested>(&taken)) {
    ended = std::move(requested->share).withdraw();
  } else if (auto* running = std::get_if<SharerRunning>(&taken)) {
    auto end = session::SharerSession::end(std::move(running->session), stopped);
    ended = co_await std::move(end);
  }
  if (!ended) co_return std::unexpected(share_session_failure(ended.error()));
  co_return std::expected<void, ShareFailure>{};
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle::end_for_update() {
  ending_for_update_->notify_one();
  auto stage = co_await stage_.lock();
  SharerStage taken = stage.take();
  auto* running = std::get_if<SharerRunning>(&taken);
  if (running == nullptr) co_return std::expected<void, ShareFailure>{};
  tear_down_side_tasks();
  auto end = session::SharerSession::end(std::move(running->session), updating);
  auto ended = co_await std::move(end);
  if (!ended) co_return std::unexpected(share_session_failure(ended.error()));
  co_return std::expected<void, ShareFailure>{};
}

net::awaitable<std::expected<void, ShareFailure>> ShareHandle::offer_update(std::string version) {
  auto parts = update_wiring_.get();
  if (!parts) co_return std::unexpected(ShareFailure::unexpected);
  // Viewers before protocol minor 6 know no offers.
  if (parts->viewer_minor < 6) co_return std::expected<void, ShareFailure>{};
  // Kept before sending: the viewer's order is taken only when it names this version.
  if (!parts->last_offered->replace(version)) co_return std::expected<void, ShareFailure>{};
  std::vector<share::v1::ControlMessage> offer(1);
  offer[0].mutable_update_offered()->set_version(std::move(version));
  auto send = parts->sender->send(std::move(offer));
  auto sent = co_await std::move(send);
  if (!sent) co_return std::unexpected(share_session_failure(session::SessionError::failed_send(sent.error())));
  co_return std::expected<void, ShareFailure>{};
}

net::awaitable<std::expected<std::string, ShareFailure>> ShareHandle::next_update_order() {
  auto orders = update_orders_.get();
  if (!orders) co_return std::unexpected(ShareFailure::unexpected);
  auto next = (*orders)->next();
  auto order = co_await std::move(next);
  if (!order) co_return std::unexpected(ShareFailure::cancelled);
  co_return std::move(*order);
}

}  // namespace varno::api
