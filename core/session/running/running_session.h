#pragma once
// What the sharer's and the viewer's running sessions both hold, the tasks they both run and the operations
// that are the same on both sides: the wait for the session's end and the end operation.
//
// The session starts its reader tasks with it: the control channel's reader, which applies each message to the
// session's targets as it comes, and the server watch. Both record what the waits look for in the session's
// events. They and the waits' own helpers run on the session's strand, whatever thread calls the session's
// operations; the tasks end with the session.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task_group.h"
#include "media/display_list.h"
#include "session/control/clipboard_gate.h"
#include "session/control/control_targets.h"
#include "session/control/peer_events.h"
#include "session/file_transfer/file_session.h"
#include "session/media/media_session.h"
#include "session/running/session_activity.h"
#include "session/running/session_wait.h"
#include "session/session_timing.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::inline running {

// The end watch as a wait's own outcome.
struct EndWatch {
  bool poll() {
    code = events->end_code();
    return code.has_value();
  }

  std::shared_ptr<PeerEvents> events;
  std::optional<EndCode> code;
};

struct RunningSession {
  // Builds the session's control targets from its shared records and starts its reader tasks on a strand of the
  // executor: the control channel's reader on the media session's control reader, and the server watch.
  RunningSession(boost::asio::any_io_executor executor, SessionSide side, SignalConnection signal,
                 std::string join_id, MediaSession media, ClipboardGate clipboard, FileSession files,
                 varno::media::Displays displays, SessionTiming timing);
  RunningSession(RunningSession&&) noexcept = default;
  // An ended session, or one let go, closes its media link: the tasks and records that still hold the link (the
  // sharing API's published parts among them) see it end and let go of what they hold, and so does the peer.
  ~RunningSession();

  // The session's end watch: the peer's Close reason (0 to 3, anything else 0), or 0 when the control channel
  // ends, fails or breaks the protocol, or when the server's PeerLeft of the session's join is not followed by
  // the peer's Close within the grace time. Its notices are looked at after it (own_first) or in random turn with
  // it.
  template <class Notice>
  [[nodiscard]] boost::asio::awaitable<WaitOutcome<EndCode, Notice>> wait_until_ended(NoticeWakes<Notice> notices,
                                                                                    WaitSources::Order order) {
    auto watch = std::make_shared<EndWatch>(EndWatch{.events = events, .code = std::nullopt});
    auto ended = wait(WaitSources{.poll_own = [watch] { return watch->poll(); },
                                  .deadline = std::nullopt,
                                  .wakes = {},
                                  .order = order,
                                  .clock = timing.clock},
                      std::move(notices));
    auto notice = co_await std::move(ended);
    if (notice) co_return *notice;
    co_return *watch->code;
  }
  // A wait of this session on its strand: none when its own outcome was decided, else the notice that ended it.
  template <class Notice>
  [[nodiscard]] boost::asio::awaitable<std::optional<Notice>> wait(WaitSources sources, NoticeWakes<Notice> notices) {
    return run_notice_wait(tasks.strand(), events, std::move(sources), std::move(notices));
  }

  // Close with the reason to the peer (its failure ignored), then SessionEnded to the server, whose outcome is
  // the result; the session is released in the order of the members below, last member first.
  [[nodiscard]] static boost::asio::awaitable<SessionResult<void>> end(RunningSession session, std::uint32_t reason);

  // Released last: the session's other records.
  std::shared_ptr<ControlTargets> targets;
  // Another handle on the gate in the targets.
  ClipboardGate clipboard;
  FileSession files;
  SessionTiming timing;
  std::string join_id;
  MediaPath path;
  std::shared_ptr<PeerEvents> events = std::make_shared<PeerEvents>();
  // Released first: the signalling connection, then the parts of the media session.
  std::shared_ptr<transport::QuicEndpoint> endpoint;
  std::shared_ptr<secure::SharedControlSender> control_sender;
  std::shared_ptr<SessionChannels> channels;
  secure::SecureConnection connection;
  // Shared with the server watch, which receives on it.
  std::shared_ptr<SignalConnection> signal;
  // Notes of use, sent to the server through a further sending end of the connection: the sharer's video
  // sender notes its pictures, the viewer's input its user's actions. Released just before the connection, so
  // that the connection's own end is the last and says goodbye.
  std::shared_ptr<SessionActivity> activity;
  // The reader tasks; stopped before anything else is released.
  async::TaskGroup tasks;
};

}  // namespace varno::session::running
