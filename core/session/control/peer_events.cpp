#include "session/control/peer_events.h"

#include <string>

#include "wire/debug_log.h"

namespace varno::session::inline control {

void PeerEvents::first_frame_reported() {
  first_frame_ = true;
  changed_.notify_all();
}

void PeerEvents::closed(EndCode code) {
  wire::debug_logf("session: the peer closed it with reason %d", static_cast<int>(code));
  closed_ = true;
  if (!end_) end_ = code;
  changed_.notify_all();
}

void PeerEvents::control_failed(secure::SecureError error) {
  if (wire::debug_log_enabled()) wire::debug_log("session: reading the control channel failed: " + error.debug());
  failure_ = std::move(error);
  if (!end_) end_ = 0;
  changed_.notify_all();
}

void PeerEvents::peer_left_without_close() {
  wire::debug_log("session: the server said that the peer left, and no close came");
  if (!end_) end_ = 0;
  changed_.notify_all();
}

std::optional<SessionResult<void>> PeerEvents::first_frame() const {
  if (first_frame_) return SessionResult<void>{};
  if (closed_) return std::unexpected(SessionError::peer_left());
  if (failure_) return std::unexpected(SessionError::secure(*failure_));
  return std::nullopt;
}

}  // namespace varno::session::control
