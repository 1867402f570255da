#pragma once
// The whole secure-channel flow of two parties as the session layer runs it, for tests over any media link:
// pairing with a shared secret, the secure sessions from the Noise handshake, the signalling messages sealed as
// message records, then over the media link the control channel, a file sent in chunks and sealed datagrams
// both ways. Failures are reported to GoogleTest as they happen.
#include <boost/asio/awaitable.hpp>

#include <memory>

#include "transport/media_link.h"

namespace varno::test {

// Both parties' links of one media path: what the viewer opened and what the sharer accepted.
struct LinkPair {
  std::shared_ptr<transport::MediaLink> viewer;
  std::shared_ptr<transport::MediaLink> sharer;
};

struct FlowOutcome {
  bool viewer_done = false;
  bool sharer_done = false;
};

// Runs both parties side by side until both have ended. Datagrams are sent again every few milliseconds until
// the other side confirms one over the control channel, so a link that loses some still completes the flow.
[[nodiscard]] boost::asio::awaitable<FlowOutcome> run_secure_flow(LinkPair links);

}  // namespace varno::test
