#include "session/running/viewer_session.h"

namespace varno::session::inline running {

namespace net = boost::asio;

ViewerSession::ViewerSession(net::any_io_executor executor, ViewerSetup setup)
    : sharer_protocol_minor(setup.sharer_protocol_minor),
      control_allowed(setup.control_allowed),
      parts(std::move(executor), SessionSide::viewer, std::move(setup.signal), std::move(setup.join_id),
            std::move(setup.media), std::move(setup.clipboard), std::move(setup.files), std::move(setup.displays),
            std::move(setup.timing)) {}

net::awaitable<WaitOutcome<EndCode, ViewerEndNotice>> ViewerSession::wait_until_ended(
    std::shared_ptr<async::Wake> stop_requested) {
  NoticeWakes<ViewerEndNotice> notices{{ViewerEndNotice::stop_requested, std::move(stop_requested)}};
  auto wait = parts.wait_until_ended(std::move(notices), WaitSources::Order::random);
  co_return co_await std::move(wait);
}

net::awaitable<SessionResult<void>> ViewerSession::end(ViewerSession session, std::uint32_t reason) {
  auto ended = RunningSession::end(std::move(session.parts), reason);
  co_return co_await std::move(ended);
}

ViewerVideoInputs ViewerSession::renew_video_idle_queue() {
  return ViewerVideoInputs{.connection = parts.connection,
                           .channels = parts.channels,
                           .control = parts.control_sender,
                           .idle = parts.targets->video_idle.renew(),
                           .keyframe_wanted = std::make_shared<async::SharedFlag>()};
}

}  // namespace varno::session::running
