#pragma once
// Reads the peer's control messages while a session runs and applies each to the session's targets, as they
// come, whether or not a wait of the session runs. What the session's waits look for (the first-frame report,
// the peer's Close, the end of reading) goes to the session's events instead. A frame that does not decode
// ends reading, as a broken record does: the peer no longer speaks the protocol, and the session ends instead
// of acting on a stream it cannot follow.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>

#include "protocol-share/secure/message_reader.h"
#include "session/control/control_targets.h"
#include "session/control/peer_events.h"
#include "session/session_error.h"

namespace varno::session::inline control {

// The control channel's reading task, the only reader of `reader`: ends at the peer's Close or when reading
// fails, after recording it in `events`. Run it on the strand where `events` is kept.
[[nodiscard]] boost::asio::awaitable<void> receive_control(secure::MessageReader reader,
                                                           std::shared_ptr<ControlTargets> targets,
                                                           std::shared_ptr<PeerEvents> events);

// A Reject relayed through the signalling server while the viewer waits for the grant: WrongSecret for reason
// 3, Locked with its seconds for reason 4, nothing for every other record, reason or message, including one
// that does not open or decode.
[[nodiscard]] std::optional<SessionError> relayed_reject(secure::SecureSession& session, wire::ByteView sealed);

}  // namespace varno::session::control
