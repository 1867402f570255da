#pragma once
// A side's media step, run once the signalling server granted the session: the two sides swap their address
// candidates through the server, race for a media link, and set up the control channel, the channel set and
// the shared control sender on the link that won. The viewer decides the path and reports it; the sharer
// follows it. Run it on a strand (or a runtime of one thread): its waits race branches against each other.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>

#include "protocol-share/secure/session.h"
#include "session/channels/session_channels.h"
#include "session/media/media_session.h"
#include "session/media_settings.h"
#include "session/session_error.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::media {

// The relay's wss_url; NoPath when the grant names no relay.
[[nodiscard]] SessionResult<std::string> relay_address(const v1::SessionGrant& grant);

// The viewer's media step: Candidates, the viewer's path race, the control channel opened on the winning link
// and ReportPath. The connection is used alone while the step runs; messages other than the join's Candidates
// that arrive meanwhile are dropped. Fails with the connection's errors, Io when the QUIC endpoint cannot be
// made, NoPath, or Secure when the control channel cannot be opened.
[[nodiscard]] boost::asio::awaitable<SessionResult<MediaSession>> connect_viewer(
    SignalConnection& signal, std::string join_id, v1::SessionGrant grant,
    std::shared_ptr<secure::SecureSession> session, MediaSettings settings);

// The sharer's media step: Candidates, the sharer's path race, and the channel set on the link on which the
// viewer's control channel arrived. The set takes the viewer's input channel only when `input` is accepted,
// that is when the sharer granted control. Fails like connect_viewer, without the Secure case.
[[nodiscard]] boost::asio::awaitable<SessionResult<MediaSession>> connect_sharer(
    SignalConnection& signal, std::string join_id, v1::SessionGrant grant,
    std::shared_ptr<secure::SecureSession> session, PeerInput input, MediaSettings settings);

// With the production settings.
[[nodiscard]] inline boost::asio::awaitable<SessionResult<MediaSession>> connect_viewer(
    SignalConnection& signal, std::string join_id, v1::SessionGrant grant,
    std::shared_ptr<secure::SecureSession> session) {
  return connect_viewer(signal, std::move(join_id), std::move(grant), std::move(session), MediaSettings{});
}
[[nodiscard]] inline boost::asio::awaitable<SessionResult<MediaSession>> connect_sharer(
    SignalConnection& signal, std::string join_id, v1::SessionGrant grant,
    std::shared_ptr<secure::SecureSession> session, PeerInput input) {
  return connect_sharer(signal, std::move(join_id), std::move(grant), std::move(session), input, MediaSettings{});
}

}  // namespace varno::session::media
