#pragma once
// What the peer and the server have told a running session, kept for the session's waits: the peer's Close,
// the viewer's first-frame report, the end of reading the control channel and the server's PeerLeft. The
// session's reader tasks record into it and its waits read it, all on the session's strand, so it needs no
// lock. Every record wakes the waits that look at it; nothing is taken out, so a wait that is dropped loses
// nothing and the next one sees the same.
#include <cstdint>
#include <optional>

#include "async/wake.h"
#include "protocol-share/secure/secure_error.h"
#include "session/session_error.h"

namespace varno::session::inline control {

// The end code of a session: 0 without a reason, 1 to 3 the peer's Close reason.
using EndCode = std::uint8_t;

class PeerEvents {
 public:
  PeerEvents() = default;
  PeerEvents(const PeerEvents&) = delete;
  PeerEvents& operator=(const PeerEvents&) = delete;

  // The viewer reported its first picture.
  void first_frame_reported();
  // The peer's Close came, with its reason as an end code; nothing is read after it.
  void closed(EndCode code);
  // Reading the control channel failed: the channel ended, broke or carried a message that does not decode.
  void control_failed(secure::SecureError error);
  // The server's PeerLeft of this session's join came, and the peer's Close did not follow in the grace time.
  void peer_left_without_close();

  // The session's end: the peer's Close reason, or 0 when reading failed or the peer left without a Close,
  // whichever came first; nothing while the session goes on.
  [[nodiscard]] std::optional<EndCode> end_code() const { return end_; }
  // The first-frame exchange: success once the report came, PeerLeft at a Close before it, the failure that
  // ended reading before it; nothing while none came.
  [[nodiscard]] std::optional<SessionResult<void>> first_frame() const;

  // Notified at every record; the waits' own helpers notify it too, so that a wait has one thing to wait on.
  [[nodiscard]] async::Wake& changed() { return changed_; }

 private:
  bool first_frame_ = false;
  bool closed_ = false;
  std::optional<secure::SecureError> failure_;
  std::optional<EndCode> end_;
  async::Wake changed_;
};

}  // namespace varno::session::control
