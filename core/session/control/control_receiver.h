#pragma once
// Reads the peer's control messages while a session runs and applies each to the session's targets. The
// control channel has no task of its own: the session's waits run this reader.
//
// Reading one message goes on in the background once started and its result waits here to be taken, so a
// wait that is dropped midway (a wake-up, the first-frame deadline) leaves the channel in step for the next
// wait. A frame that does not decode ends reading, as a broken record does: the peer no longer speaks the
// protocol, and the session ends instead of acting on a stream it cannot follow.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "async/task_group.h"
#include "protocol-share/secure/message_reader.h"
#include "session/control/control_targets.h"
#include "session/session_error.h"

namespace varno::session::inline control {

class ControlReceiver {
 public:
  // `reader` is the read half of the control channel; the receiver is its only reader. Reads run on a strand of
  // the executor; dropping the receiver stops a read still in flight.
  ControlReceiver(boost::asio::any_io_executor executor, MessageReader reader,
                  std::shared_ptr<ControlTargets> targets);
  ControlReceiver(const ControlReceiver&) = delete;
  ControlReceiver& operator=(const ControlReceiver&) = delete;

  // The session form, without waiting: applies every message already read; the end code once the peer's Close
  // came (its reason when it is 0 to 3, otherwise 0) or reading failed (0), nothing while the channel goes on.
  [[nodiscard]] std::optional<std::uint8_t> poll_until_close();
  // The first-frame form, without waiting: success at the viewer's FirstFrameReceived, PeerLeft at a Close
  // whatever its reason, the error that ended reading ("invalid control message" for a frame that does not
  // decode); nothing while neither came. Messages before it take effect as usual.
  [[nodiscard]] std::optional<std::expected<void, SessionError>> poll_until_first_frame();
  // Completes once something read waits to be taken by a poll.
  [[nodiscard]] boost::asio::awaitable<void> ready();

  // The two forms, waiting for as long as they take.
  [[nodiscard]] boost::asio::awaitable<std::uint8_t> run_until_close();
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SessionError>> run_until_first_frame();

  struct State;

 private:
  using Read = std::expected<share::v1::ControlMessage, SecureError>;
  // What has been read, if anything; starts the next read when none is in flight.
  std::optional<Read> take();
  // With the state's lock held.
  void start_read_locked();

  async::TaskGroup reads_;
  std::shared_ptr<State> state_;
  std::shared_ptr<ControlTargets> targets_;
};

// A Reject relayed through the signalling server while the viewer waits for the grant: WrongSecret for reason
// 3, Locked with its seconds for reason 4, nothing for every other record, reason or message, including one
// that does not open or decode.
[[nodiscard]] std::optional<SessionError> relayed_reject(SecureSession& session, ByteView sealed);

}  // namespace varno::session::control
