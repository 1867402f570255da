#include "session/running/session_parts.h"

#include "host/picture_control.h"

namespace varno::session::inline running {

namespace net = boost::asio;
using Clock = async::Clock;

namespace {

std::shared_ptr<ControlTargets> make_targets(SessionSide side, const ClipboardGate& clipboard,
                                             const FileSession& files, Displays displays) {
  auto targets = std::make_shared<ControlTargets>();
  targets->side = side;
  targets->keyframe_request = std::make_shared<SharedFlag>();
  targets->status = std::make_shared<StatusCells>();
  targets->clipboard = clipboard;
  targets->file_control = files.control_queue();
  targets->picture = std::make_shared<PictureControl>();
  targets->displays = std::make_shared<DisplayList>();
  targets->displays->set(std::move(displays.displays), displays.shown);
  targets->update_orders = std::make_shared<UpdateOrders>();
  targets->update_offer = std::make_shared<UpdateOffer>();
  return targets;
}

// The end watch as a wait's own outcome: the control loop's end code, or 0 once the grace after the server's
// PeerLeft has passed.
struct EndWatch {
  EndWatch(ControlReceiver* receiver, SessionTiming session_timing)
      : control(receiver), timing(std::move(session_timing)) {}

  bool poll() {
    if (auto end = control->poll_until_close()) {
      code = *end;
      return true;
    }
    if (peer_left->load() && !grace_until) grace_until = timing.clock->now() + timing.peer_left_grace;
    if (grace_until && timing.clock->now() >= *grace_until) {
      code = 0;
      return true;
    }
    return false;
  }

  WaitSources sources(SignalConnection& signal, std::string join_id, std::vector<std::shared_ptr<async::Wake>> wakes,
                      WaitSources::Order order) {
    return WaitSources{.poll_own = [this] { return poll(); },
                       .deadline = [this] { return grace_until; },
                       .control = control,
                       .server = &signal,
                       .join_id = std::move(join_id),
                       .peer_left = peer_left,
                       .wakes = std::move(wakes),
                       .order = order,
                       .clock = timing.clock};
  }

  ControlReceiver* control;
  SessionTiming timing;
  std::shared_ptr<std::atomic<bool>> peer_left = std::make_shared<std::atomic<bool>>(false);
  std::optional<Clock::time_point> grace_until;
  EndCode code = 0;
};

}  // namespace

SessionParts::SessionParts(net::any_io_executor executor, SessionSide side, SignalConnection signal_connection,
                           std::string join, MediaSession media, ClipboardGate clipboard_gate, FileSession file_session,
                           Displays displays, SessionTiming session_timing)
    : targets(make_targets(side, clipboard_gate, file_session, std::move(displays))),
      clipboard(std::move(clipboard_gate)),
      files(std::move(file_session)),
      timing(std::move(session_timing)),
      join_id(std::move(join)),
      path(media.path),
      endpoint(std::move(media.endpoint)),
      control_sender(std::move(media.control_sender)),
      control(std::make_unique<ControlReceiver>(std::move(executor), std::move(media.control_reader), targets)),
      channels(std::move(media.channels)),
      connection(std::move(media.connection)),
      signal(std::move(signal_connection)),
      activity(std::make_shared<SessionActivity>(signal.sender(), join_id, timing.clock)) {}

net::awaitable<EndCode> watch_session_end(SignalConnection& signal, std::string join_id, ControlReceiver& control,
                                          SessionTiming timing) {
  EndWatch watch(&control, std::move(timing));
  auto wait = run_session_wait(watch.sources(signal, std::move(join_id), {}, WaitSources::Order::own_first));
  (void)co_await std::move(wait);
  co_return watch.code;
}

net::awaitable<WaitOutcome<EndCode>> SessionParts::wait_until_ended(std::vector<std::shared_ptr<async::Wake>> wakes,
                                                                     WaitSources::Order order) {
  EndWatch watch(control.get(), timing);
  auto wait = run_session_wait(watch.sources(signal, join_id, std::move(wakes), order));
  const unsigned woken = co_await std::move(wait);
  if (woken != 0) co_return WokenBy{woken};
  co_return watch.code;
}

net::awaitable<std::expected<void, SessionError>> SessionParts::end(SessionParts parts, std::uint32_t reason) {
  std::vector<share::v1::ControlMessage> close(1);
  close[0].mutable_close()->set_reason(static_cast<std::int32_t>(reason));
  // The peer may be gone already; its side learns the end from the server then.
  auto sent = parts.control_sender->send(std::move(close));
  (void)co_await std::move(sent);
  rendezvous::v1::SessionEnded ended;
  ended.set_join_id(parts.join_id);
  co_return parts.signal.send(std::move(ended));
}

}  // namespace varno::session::running
