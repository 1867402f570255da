#pragma once
// The two path races of the media step. The viewer races a direct QUIC connection to the sharer's candidates, a
// QUIC connection through the relay's UDP port and the relay's WebSocket link, and decides the path; the
// sharer accepts QUIC connections and opens its own relay link, and takes the link on which the viewer's
// control channel arrives.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/session.h"
#include "session/media/media_session.h"
#include "session/media_settings.h"
#include "session/session_error.h"
#include "transport/media_link.h"
#include "transport/quic_endpoint.h"
#include "transport/socket_address.h"
#include "wire/bytes.h"

namespace varno::session::media {

// What a side's race can try.
struct PathInputs {
  // None when no media socket could be opened; then there is no relay UDP address either.
  std::shared_ptr<transport::QuicEndpoint> endpoint;
  // The other side's candidates; the sharer's race does not use them.
  std::vector<transport::UdpAddress> peer_candidates;
  std::optional<transport::UdpAddress> relay_udp;
  std::string relay_url;  // the relay's wss_url
  wire::Bytes ticket;
};

struct ViewerLink {
  std::shared_ptr<transport::MediaLink> link;
  MediaPath path = MediaPath::direct_quic;
};

struct SharerLink {
  std::shared_ptr<transport::MediaLink> link;
  secure::SecureChannel control;  // the viewer's control channel, accepted on the link
  MediaPath path = MediaPath::direct_quic;
};

// Within the race limit from its start: direct connections to every candidate at once (path 1), after the
// relay QUIC hold a connection to the relay's UDP port (path 2), after the relay link hold the relay link
// (path 3). The first attempt that yields a link wins and the others are stopped; NoPath as soon as all three
// ended with nothing, or when the limit is reached.
[[nodiscard]] boost::asio::awaitable<SessionResult<ViewerLink>> open_viewer_path(PathInputs options,
                                                                                 MediaSettings settings);

// Within the race limit from its start: every QUIC connection that the endpoint accepts is given the first
// channel limit to announce its first channel, side by side with the connections before and after it; the
// first whose first channel is the control channel, sealed with the session's keys, wins (path 1). After the
// relay link hold the relay link is opened and its first channel taken (path 3). NoPath as the viewer's race.
[[nodiscard]] boost::asio::awaitable<SessionResult<SharerLink>> open_sharer_path(
    PathInputs options, std::shared_ptr<secure::SecureSession> session, MediaSettings settings);

}  // namespace varno::session::media
