#pragma once
// The sharer's no to a viewer's request: the viewer hears why before the server ends its join.
#include <expected>

#include "session/sharing/open_share.h"
#include "session/pending_request.h"

namespace varno::session::inline access {

// Sends the viewer Reject with reason 2 (declined) through the server, then refuses the join on the server and
// voids the route the viewer came by: a declined viewer cannot ask again over the same link or code. The first
// failure ends it.
[[nodiscard]] SessionResult<void> decline(OpenShare& share, const PendingRequest& request);

}  // namespace varno::session::access
