#pragma once
// Reads the peer's control messages while a session runs and applies each to the session's targets. The
// control channel has no task of its own: the session's waits run this reader.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>

#include "protocol-share/secure/message_reader.h"
#include "session/control_targets.h"
#include "session/session_error.h"

namespace varno::session {

class ControlReceiver {
 public:
  // `reader` is the read half of the control channel; the receiver is its only reader.
  ControlReceiver(MessageReader reader, std::shared_ptr<ControlTargets> targets);

  // Reads until the peer's Close or the end of the channel: Close's reason when it is 0 to 3, otherwise 0
  // (also when reading fails).
  [[nodiscard]] boost::asio::awaitable<std::uint8_t> run_until_close();

  // The sharer's first-frame wait: success at the viewer's FirstFrameReceived, PeerLeft at a Close whatever
  // its reason, or the error that ended reading. Messages in between take effect as usual.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SessionError>> run_until_first_frame();

 private:
  MessageReader reader_;
  std::shared_ptr<ControlTargets> targets_;
};

// A Reject relayed through the signalling server while the viewer waits for the grant: WrongSecret for reason
// 3, Locked with its seconds for reason 4, nothing for every other record, reason or message, including one
// that does not open or decode.
[[nodiscard]] std::optional<SessionError> relayed_reject(SecureSession& session, ByteView sealed);

}  // namespace varno::session
