#pragma once
// What a side's media step leaves for its session: the link that won the path race with the control channel
// on it, the session's channel set and the shared control sender. The sharer's and the viewer's set-up build
// their session record on it.
#include <cstdint>
#include <memory>

#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/message_reader.h"
#include "protocol-share/secure/shared_control_sender.h"
#include "session/channels/session_channels.h"
#include "transport/quic_endpoint.h"

namespace varno::session {

// Which kind of link carries the session. The sharer cannot tell a direct QUIC connection from one through the
// relay's UDP port and gives direct_quic for both.
enum class MediaPath : std::uint32_t { direct_quic = 1, relay_quic = 2, relay_link = 3 };

struct MediaSession {
  // The control channel's read half; the session's waits are its only reader.
  secure::MessageReader control_reader;
  secure::SecureConnection connection;
  std::shared_ptr<SessionChannels> channels;
  std::shared_ptr<secure::SharedControlSender> control_sender;
  // Kept for the whole session, also when the relay link won; none when no media socket could be opened.
  std::shared_ptr<transport::QuicEndpoint> endpoint;
  MediaPath path = MediaPath::relay_link;
};

}  // namespace varno::session
