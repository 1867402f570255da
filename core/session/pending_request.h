#pragma once
// A viewer's request that passed pairing and questioning: what the sharer is asked to approve or decline.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "protocol-share/secure/session.h"
#include "session/peer_info.h"

namespace varno::session {

// The unattended-entry ticket and secret of an AccessRequest; checked by whoever decides, never here.
struct Unlock {
  std::string ticket;
  std::string secret;  // never logged
};

struct PendingRequest {
  std::string join_id;
  // The staff badge holds the request's staff proof as it came.
  PeerInfo requester;
  std::optional<Unlock> unlock;
  // Every record of this viewer is sealed with it.
  std::shared_ptr<secure::SecureSession> session;
  // JoinRequested.route, with values of 3 and above (and negative ones) taken as 0.
  std::uint32_t route = 0;
  std::uint32_t viewer_minor = 0;
};

}  // namespace varno::session
