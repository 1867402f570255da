#pragma once
// The sharer switches clipboard following on or off during a session and tells the viewer (ClipboardChanged),
// whose gate follows. The tasks keep running either way; the gate only changes what they let through.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>

#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "session/control/clipboard_gate.h"

namespace varno::clipboard {

// The gate's new state. Without control granted, or with a viewer whose protocol knows no clipboard, false and
// nothing is sent. Otherwise every switch is announced, also one that changes nothing; a failed send is the
// failure, and the switch stays.
[[nodiscard]] boost::asio::awaitable<std::expected<bool, secure::SecureError>> switch_following(
    session::ClipboardGate gate, std::shared_ptr<secure::SharedControlSender> control, bool on);

}  // namespace varno::clipboard
