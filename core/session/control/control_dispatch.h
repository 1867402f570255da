#pragma once
// Applies one control message of the peer to the session's targets. Never fails and never waits: it takes
// only the short locks of the records it updates and pushes into unbounded queues.
#include "session/control/control_targets.h"
#include "varno/share/v1/control.pb.h"

namespace varno::session::inline control {

// Kinds the set-up exchange (Hello, ShareInfo, AccessRequest, Welcome, Reject), PermissionChanged,
// ReceiverReport, FirstFrameReceived and Close are dropped: the receive loops act on the last two themselves.
void handle_control_message(ControlTargets& targets, share::v1::ControlMessage message);

}  // namespace varno::session::control
