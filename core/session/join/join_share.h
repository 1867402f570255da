#pragma once
// The viewer's join: reach the sharer through the signalling server, pair on the shared secret, say which
// protocol this side speaks and learn who the sharer is. Asking for access is the next, separate step, on the
// connection that the join leaves open.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "protocol-share/secure/session.h"
#include "session/codes/join_target.h"
#include "session/peer_info.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::inline join {

struct JoinedShare {
  SignalConnection connection;
  std::string join_id;
  // From ShareInfo; its staff badge is always empty.
  PeerInfo sharer;
  std::shared_ptr<secure::SecureSession> session;
  std::uint32_t sharer_minor = 0;
};

// Connects and asks for the share: JoinByLink or JoinByCode (the secret never goes to the server), or for an own
// device AskOwnDevice, whose OwnDeviceShared names the share to join by link with the agreed secret. Then pairs
// as the viewer, sends Hello and checks the sharer's ShareInfo. A sharer of another protocol major gives
// UpdateRequired; any failure of the pairing is Secure. Everything opened is closed on failure.
[[nodiscard]] boost::asio::awaitable<SessionResult<JoinedShare>> join_share(std::string server_url,
                                                                            HelloIdentity identity,
                                                                            SignalSettings settings, JoinTarget target);

}  // namespace varno::session::join
