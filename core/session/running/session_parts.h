#pragma once
// What the sharer's and the viewer's running sessions both hold, and the operations that are the same on both
// sides: the end watch, the wait for the session's end and the end operation.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "media/display_list.h"
#include "session/control/clipboard_gate.h"
#include "session/control/control_receiver.h"
#include "session/control/control_targets.h"
#include "session/file_transfer/file_session.h"
#include "session/media/media_session.h"
#include "session/running/session_activity.h"
#include "session/session_timing.h"
#include "session/running/session_wait.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::inline running {

// Runs the control receive loop and watches the server until the peer closes the session: the peer's Close
// reason (0 to 3, anything else 0), or 0 when the control channel ends, fails or breaks the protocol. After the
// server's PeerLeft of the session's join it waits for the peer's Close for the grace time at most, and then
// ends with 0.
[[nodiscard]] boost::asio::awaitable<EndCode> watch_session_end(SignalConnection& signal, std::string join_id,
                                                                ControlReceiver& control, SessionTiming timing);

struct SessionParts {
  // Builds the session's control targets from its shared records and the control receiver on the media
  // session's control reader. Reads of the control channel run on the executor.
  SessionParts(boost::asio::any_io_executor executor, SessionSide side, SignalConnection signal, std::string join_id,
               MediaSession media, ClipboardGate clipboard, FileSession files, Displays displays,
               SessionTiming timing);
  SessionParts(SessionParts&&) noexcept = default;

  // The watch of the session's end, with wake-ups looked at after it (own_first) or in random turn with it.
  [[nodiscard]] boost::asio::awaitable<WaitOutcome<EndCode>> wait_until_ended(
      std::vector<std::shared_ptr<async::Wake>> wakes, WaitSources::Order order);

  // Close with the reason to the peer (its failure ignored), then SessionEnded to the server, whose outcome is
  // the result; the parts are released in the order of the members below, last member first.
  [[nodiscard]] static boost::asio::awaitable<std::expected<void, SessionError>> end(SessionParts parts,
                                                                                     std::uint32_t reason);

  // Released last: the session's other records.
  std::shared_ptr<ControlTargets> targets;
  // Another handle on the gate in the targets.
  ClipboardGate clipboard;
  FileSession files;
  SessionTiming timing;
  std::string join_id;
  MediaPath path;
  // Released first: the signalling connection, then the parts of the media session.
  std::shared_ptr<QuicEndpoint> endpoint;
  std::shared_ptr<SharedControlSender> control_sender;
  std::unique_ptr<ControlReceiver> control;
  std::shared_ptr<SessionChannels> channels;
  SecureConnection connection;
  SignalConnection signal;
  // Notes of use, sent to the server through a further sending end of the connection: the sharer's video
  // sender notes its pictures, the viewer's input its user's actions. Released just before the connection, so
  // that the connection's own end is the last and says goodbye.
  std::shared_ptr<SessionActivity> activity;
};

}  // namespace varno::session::running
