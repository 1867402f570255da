#pragma once
// The two sides of the pairing over a join's peer link: SPAKE2 keyed by the route's secret, then the Noise
// handshake bound to the join id. The sharer is SPAKE2 side A and the Noise responder and speaks second; the
// viewer is side B and the initiator and speaks first. A failure of the link arrives as SecureError::Io.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>

#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/session.h"
#include "session/signalling/pairing_transport.h"

namespace varno::session::inline sharing {

using PairingResult = std::expected<std::shared_ptr<secure::SecureSession>, secure::SecureError>;

// `link` must outlive the pairing.
[[nodiscard]] boost::asio::awaitable<PairingResult> pair_as_sharer(PairingTransport& link, std::string secret,
                                                                   std::string join_id);
[[nodiscard]] boost::asio::awaitable<PairingResult> pair_as_viewer(PairingTransport& link, std::string secret,
                                                                   std::string join_id);

}  // namespace varno::session::sharing
