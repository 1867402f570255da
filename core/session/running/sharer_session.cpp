#include "session/running/sharer_session.h"

namespace varno::session::inline running {

namespace net = boost::asio;
using Clock = async::Clock;

namespace {

std::shared_ptr<varno::media::DisplayList> display_list(const varno::media::Displays& displays) {
  auto list = std::make_shared<varno::media::DisplayList>();
  list->set(displays.displays, displays.shown);
  return list;
}

// The first-frame exchange as the wait's own outcome.
struct FirstFrameExchange {
  bool poll() {
    if (auto report = events->first_frame()) {
      if (*report) {
        rendezvous::v1::ReportFirstFrame message;
        message.set_join_id(join_id);
        outcome = signal->send(std::move(message));
      } else {
        outcome = release(std::move(report->error()));
      }
      return true;
    }
    if (clock->now() >= deadline) {
      outcome = release(SessionError::first_frame_timeout());
      return true;
    }
    return false;
  }

  SessionResult<void> release(SessionError why) {
    rendezvous::v1::ReleaseReservation message;
    message.set_join_id(join_id);
    if (auto sent = signal->send(std::move(message)); !sent) return sent;
    return std::unexpected(std::move(why));
  }

  std::shared_ptr<PeerEvents> events;
  std::shared_ptr<SignalConnection> signal;
  std::string join_id;
  std::shared_ptr<Clock> clock;
  Clock::time_point deadline;
  SessionResult<void> outcome;
};

}  // namespace

SharerSession::SharerSession(net::any_io_executor executor, SharerSetup setup)
    : pace(std::move(setup.pace)),
      shared_displays(display_list(setup.displays)),
      video_inputs(std::make_shared<async::Wake>()),
      resends(std::make_shared<varno::media::ResendQueue>(varno::media::resend_queue_capacity, video_inputs)),
      refine(std::make_shared<varno::media::RefineSlot>()),
      viewer_protocol_minor(setup.viewer_protocol_minor),
      control_allowed(setup.control_allowed),
      // The sharer's own targets take no display list from the viewer: it starts empty.
      parts(executor, SessionSide::sharer, std::move(setup.signal), std::move(setup.join_id), std::move(setup.media),
            std::move(setup.clipboard), std::move(setup.files), varno::media::Displays{}, std::move(setup.timing)) {
  parts.targets->resend = [queue = resends](std::uint32_t frame_id, std::vector<std::uint32_t> pieces) {
    (void)queue->try_push(varno::media::ResendRequest{frame_id, std::move(pieces)});
  };
  parts.targets->refine = [slot = refine](share::v1::RefineRequest request) { slot->set(std::move(request)); };
}

net::awaitable<WaitOutcome<SessionResult<void>, FirstFrameNotice>> SharerSession::wait_for_first_frame(
    NoticeWakes<FirstFrameNotice> notices) {
  const auto deadline = parts.timing.clock->now() + parts.timing.first_frame_limit;
  auto exchange = std::make_shared<FirstFrameExchange>(FirstFrameExchange{.events = parts.events,
                                                                          .signal = parts.signal,
                                                                          .join_id = parts.join_id,
                                                                          .clock = parts.timing.clock,
                                                                          .deadline = deadline,
                                                                          .outcome = {}});
  auto wait = parts.wait(WaitSources{.poll_own = [exchange] { return exchange->poll(); },
                                     .deadline = deadline,
                                     .wakes = {},
                                     .order = WaitSources::Order::own_first,
                                     .clock = parts.timing.clock},
                         std::move(notices));
  auto notice = co_await std::move(wait);
  if (notice) co_return *notice;
  co_return std::move(exchange->outcome);
}

net::awaitable<WaitOutcome<EndCode, SharerEndNotice>> SharerSession::wait_until_ended(
    NoticeWakes<SharerEndNotice> notices) {
  auto wait = parts.wait_until_ended(std::move(notices), WaitSources::Order::own_first);
  co_return co_await std::move(wait);
}

net::awaitable<SessionResult<void>> SharerSession::end(SharerSession session, std::uint32_t reason) {
  auto ended = RunningSession::end(std::move(session.parts), reason);
  co_return co_await std::move(ended);
}

}  // namespace varno::session::running
