#pragma once
// The sharer's yes to a viewer's request: from the pending request to the running session.
#include <boost/asio/awaitable.hpp>

#include "session/flow_settings.h"
#include "session/pending_request.h"
#include "session/running/sharer_session.h"
#include "session/sharing/open_share.h"

namespace varno::session::inline access {

// Lets the viewer of `request` in, with control of pointer and keyboard or without, and with clipboard following
// switched on or off: asks the server for the session, waits for its grant, opens the media path as the sharing
// side, sends the viewer Welcome and starts the session's file transfer. The share and the request are consumed
// whatever the outcome; on failure nothing is sent and everything is released.
[[nodiscard]] boost::asio::awaitable<SessionResult<SharerSession>> approve_access(OpenShare share,
                                                                                  PendingRequest request,
                                                                                  bool control, bool clipboard,
                                                                                  FlowSettings settings);

}  // namespace varno::session::access
