#pragma once
// Measures the round trip to each relay that the signalling server listed and reports it back, one
// RelayLatency notice per relay. Nothing here delays or fails anything else: a relay that cannot be measured is
// simply not reported. The server, not this client, picks a session's relay from these numbers.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "async/task_group.h"
#include "session/relay_latency/latency_cache.h"
#include "transport/web_socket_client.h"
#include "varno/rendezvous/v1/peer.pb.h"
#include "varno/rendezvous/v1/relay.pb.h"

namespace varno::relay_latency {

// Puts one report on the signalling connection's outgoing queue as a notice (an Envelope without request id).
// A report that finds the connection gone is lost quietly.
using ReportSender = std::function<void(rendezvous::v1::RelayLatency report)>;

struct ProbeSettings {
  std::chrono::milliseconds probe_interval{100};
  std::chrono::milliseconds udp_limit{1000};
  // Connection, exchange and close together.
  std::chrono::milliseconds websocket_limit{3000};
  transport::RelaySettings websocket;  // certificate authorities trusted besides the system's
  LatencyCache* cache = &LatencyCache::process();
};

// With at least two relays, starts one task in the owner's group that probes them all at once and ends by itself
// when the last probe has ended, or with the group. With fewer it does nothing.
void start(async::TaskGroup& tasks, std::vector<rendezvous::v1::Relay> relays, ReportSender outgoing,
           ProbeSettings options = {});

// Reports the cached value of a relay measured in the last 600 s; otherwise measures it over UDP, then over
// the WebSocket when UDP gave nothing, caches and reports the result. A relay that gives nothing either way is
// neither cached nor reported.
[[nodiscard]] boost::asio::awaitable<void> probe_relay(rendezvous::v1::Relay relay, ReportSender outgoing,
                                                       ProbeSettings options = {});

// The best round trip of three probes sent to the relay's UDP address ("host:port", "[v6]:port"), counted only
// when all three replies came within the limit (or a receive error ended the wait early).
[[nodiscard]] boost::asio::awaitable<std::optional<std::chrono::nanoseconds>> probe_udp(std::string udp_address,
                                                                                        ProbeSettings options = {});

// The round trip of one probe sent as a binary message over a WebSocket to the relay's URL.
[[nodiscard]] boost::asio::awaitable<std::optional<std::chrono::nanoseconds>> probe_websocket(
    std::string wss_url, ProbeSettings options = {});

}  // namespace varno::relay_latency
