#pragma once
// The viewer's access request: asks the sharer in, waits until the server grants the session or the sharer's
// side goes away, opens the media path from the viewer's side, reads the sharer's Welcome and builds the
// running session. The join's stop cancels it at any point.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <variant>

#include "session/flow_settings.h"
#include "session/join/join_share.h"
#include "session/pending_request.h"
#include "session/running/viewer_session.h"
#include "async/wake.h"

namespace varno::session::inline access {

// The join's stop notifier woke while the request ran; what it held is released.
struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};

using AccessOutcome = std::variant<ViewerSession, SessionError, Cancelled>;

// Consumes the join in every case. An unlock needs a sharer of protocol minor 4 or more (UpdateRequired, with
// nothing sent). While the grant is awaited, a relayed Reject with reason 3 or 4 is kept as the answer for the
// sharer's leaving (WrongSecret, Locked with its seconds; the last one counts), which otherwise is Declined.
// The first control message must be Welcome ("expected Welcome").
[[nodiscard]] boost::asio::awaitable<AccessOutcome> request_access(JoinedShare joined, PeerInfo me,
                                                                   std::optional<Unlock> unlock,
                                                                   std::shared_ptr<async::Wake> stop,
                                                                   FlowSettings settings);

}  // namespace varno::session::access
