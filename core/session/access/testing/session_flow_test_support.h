#pragma once
// Both sides of a share from registering to the running sessions, against the test signalling server and its
// relay on 127.0.0.1: the sharer approves the viewer's request and each side holds its session.
#include <boost/asio/this_coro.hpp>

#include <memory>
#include <stdexcept>
#include <variant>

#include "session/access/approve_access.h"
#include "session/access/decline.h"
#include "session/access/request_access.h"
#include "session/sharing/testing/share_flow_test_support.h"
#include "session/running/sharer_session.h"

namespace varno::session::test {

// Runs the scenario, then lets the runtime finish closing what it left behind before the test's io_context stops:
// QUIC connections and endpoints close through work they post.
inline net::awaitable<void> then_settle(net::awaitable<void> scenario) {
  co_await std::move(scenario);
  co_await async::sleep_for(std::chrono::milliseconds(200));
}

// Which paths the server and its embedded relay leave open.
struct Forced {
  bool no_forwarding = false;  // the relay's UDP port forwards nothing
  bool refused_links = false;  // the relay refuses WebSocket links
  bool no_candidates = false;  // Candidates arrive without addresses: no direct path
};

inline fixture::SignalServer::Options relay_forced(Forced forced) {
  fixture::SignalServer::Options options;
  options.embed_relay = true;
  options.relay_udp.forward = !forced.no_forwarding;
  options.relay_faults.refuse_links = forced.refused_links;
  options.strip_candidates = forced.no_candidates;
  return options;
}

// The system's waits in the same order, shorter; the wait for the other side's Candidates, which always come in
// these scenarios, is long, so that a slow machine never makes a side give up on them.
inline FlowSettings quick_settings() {
  FlowSettings settings;
  settings.media.relay_quic_hold = std::chrono::milliseconds(300);
  settings.media.relay_link_hold = std::chrono::milliseconds(600);
  settings.media.candidates_wait = std::chrono::seconds(30);
  return settings;
}

inline PeerInfo viewer_me() {
  return PeerInfo{.name = "Noy",
                  .device_kind = "phone",
                  .os = "Android",
                  .app_version = "9.9",
                  .device_name = "noy-phone",
                  .photo = wire::Bytes{0xff, 0xd8},
                  .staff_badge = {}};
}

inline const varno::media::Displays two_displays{{{1, 1920, 1080}, {2, 1280, 1024}}, 2};

// How the viewer joins and what the sharer grants it.
struct Road {
  bool by_code = false;
  bool control = true;
  bool clipboard = true;
};

// A share whose viewer joined and asked for access; the sharer holds the request.
struct Asked {
  OpenShare share;
  PendingRequest pending;
  std::shared_ptr<std::optional<AccessOutcome>> asking;
  std::shared_ptr<async::Wake> stop;
};

inline net::awaitable<Asked> asked(fixture::SignalServer& server, Road road, FlowSettings settings) {
  const auto executor = co_await net::this_coro::executor;
  auto share = co_await registered_share(server);
  share.set_displays(two_displays.displays, two_displays.shown);
  auto waiting = start(executor, share.wait_for_request());
  JoinTarget target = link_of(share);
  if (road.by_code) {
    auto code = co_await (co_await share.code_requester().request_code()).receive();
    if (!code || !*code) throw std::runtime_error("no join code");
    target = must(parse_join_code(**code), "parse code");
  }
  auto joined = must(co_await join_share(server.url(), identity("viewer-device"), plain_settings, std::move(target)),
                     "join");
  auto stop = std::make_shared<async::Wake>();
  auto asking = start(executor, request_access(std::move(joined), viewer_me(), std::nullopt, stop, settings));
  auto pending = must(co_await finish(waiting), "wait for request");
  co_return Asked{std::move(share), std::move(pending), std::move(asking), std::move(stop)};
}

struct Parties {
  SharerSession sharer;
  ViewerSession viewer;
};

inline net::awaitable<Parties> let_in(fixture::SignalServer& server, Road road, FlowSettings settings) {
  auto a = co_await asked(server, road, settings);
  auto sharer = must(co_await approve_access(std::move(a.share), std::move(a.pending), road.control,
                                                 road.clipboard, settings),
                     "approve");
  auto outcome = co_await finish(a.asking);
  if (auto* failure = std::get_if<SessionError>(&outcome))
    throw std::runtime_error("request access: " + failure->text());
  if (!std::holds_alternative<ViewerSession>(outcome)) throw std::runtime_error("request access: cancelled");
  co_return Parties{std::move(sharer), std::move(std::get<ViewerSession>(outcome))};
}

inline net::awaitable<std::expected<void, secure::SecureError>> send_control(
    std::shared_ptr<secure::SharedControlSender> to, share::v1::ControlMessage message) {
  std::vector<share::v1::ControlMessage> messages{std::move(message)};
  co_return co_await to->send(std::move(messages));
}

}  // namespace varno::session::test
