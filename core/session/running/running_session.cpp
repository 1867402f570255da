#include "session/running/running_session.h"

#include "media/picture_control.h"
#include "session/control/control_receiver.h"

namespace varno::session::inline running {

namespace net = boost::asio;

namespace {

std::shared_ptr<ControlTargets> make_targets(SessionSide side, const ClipboardGate& clipboard,
                                             const FileSession& files, varno::media::Displays displays) {
  auto targets = std::make_shared<ControlTargets>();
  targets->side = side;
  targets->keyframe_request = std::make_shared<async::SharedFlag>();
  targets->status = std::make_shared<StatusCells>();
  targets->clipboard = clipboard;
  targets->file_control = files.control_queue();
  targets->picture = std::make_shared<varno::media::PictureControl>();
  targets->displays = std::make_shared<varno::media::DisplayList>();
  targets->displays->set(std::move(displays.displays), displays.shown);
  targets->update_orders = std::make_shared<UpdateOrders>();
  targets->update_offer = std::make_shared<UpdateOffer>();
  return targets;
}

}  // namespace

RunningSession::RunningSession(net::any_io_executor executor, SessionSide side, SignalConnection signal_connection,
                               std::string join, MediaSession media, ClipboardGate clipboard_gate,
                               FileSession file_session, varno::media::Displays displays, SessionTiming session_timing)
    : targets(make_targets(side, clipboard_gate, file_session, std::move(displays))),
      clipboard(std::move(clipboard_gate)),
      files(std::move(file_session)),
      timing(std::move(session_timing)),
      join_id(std::move(join)),
      path(media.path),
      endpoint(std::move(media.endpoint)),
      control_sender(std::move(media.control_sender)),
      channels(std::move(media.channels)),
      connection(std::move(media.connection)),
      signal(std::make_shared<SignalConnection>(std::move(signal_connection))),
      activity(std::make_shared<SessionActivity>(signal->sender(), join_id, timing.clock)),
      tasks(std::move(executor)) {
  tasks.spawn(receive_control(std::move(media.control_reader), targets, events));
  tasks.spawn(watch_server(signal, join_id, events, timing));
}

RunningSession::~RunningSession() {
  // A session moved from holds no link.
  if (const auto& link = connection.link()) link->close();
}

net::awaitable<SessionResult<void>> RunningSession::end(RunningSession session, std::uint32_t reason) {
  std::vector<share::v1::ControlMessage> close(1);
  close[0].mutable_close()->set_reason(static_cast<std::int32_t>(reason));
  // The peer may be gone already; its side learns the end from the server then.
  auto sent = session.control_sender->send(std::move(close));
  (void)co_await std::move(sent);
  rendezvous::v1::SessionEnded ended;
  ended.set_join_id(session.join_id);
  co_return session.signal->send(std::move(ended));
}

}  // namespace varno::session::running
