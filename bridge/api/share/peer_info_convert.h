#pragma once
// A side's description as the UI holds it and as the session code carries it.
#include "api_types.h"
#include "session/peer_info.h"

namespace varno::api {

[[nodiscard]] PeerInfo to_api(const session::PeerInfo& info);
[[nodiscard]] session::PeerInfo to_session(const PeerInfo& info);

}  // namespace varno::api
