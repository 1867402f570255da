// Both sides' media step through the test signalling server and its relay on 127.0.0.1: each path wins when
// the others are forced off, and the step fails with NoPath when none can be opened.
#include "session/media/media_step.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <gtest/gtest.h>

#include "protocol-share/secure/testing/paired_sessions.h"
#include "session/media/testing/media_test_support.h"

namespace varno::session::media {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;
using fixture::SignalServer;
using test::Granted;
using test::granted;
using test::run_with_server;
using Clock = std::chrono::steady_clock;

using StepResult = SessionResult<MediaSession>;

struct Both {
  StepResult viewer;
  StepResult sharer;
  Clock::duration took;
};

// Both media steps side by side; the sharer granted control.
net::awaitable<Both> run_both(Granted& g, MediaSettings settings) {
  auto sessions = varno::test::paired_sessions(g.join_id);
  const auto start = Clock::now();
  auto viewer = connect_viewer(g.viewer, g.join_id, g.viewer_grant, sessions.viewer, settings);
  auto sharer = connect_sharer(g.sharer, g.join_id, g.sharer_grant, sessions.sharer, PeerInput::accepted, settings);
  auto [v, s] = co_await (std::move(viewer) && std::move(sharer));
  co_return Both{std::move(v), std::move(s), Clock::now() - start};
}

net::awaitable<std::optional<share::v1::ControlMessage>> carry(MediaSession& from, MediaSession& to,
                                                               share::v1::ControlMessage message) {
  std::vector<share::v1::ControlMessage> messages{std::move(message)};
  auto sent = co_await from.control_sender->send(std::move(messages));
  if (!sent) co_return std::nullopt;
  auto received = co_await to.control_reader.read_message<share::v1::ControlMessage>(secure::control_message_limit);
  if (!received) co_return std::nullopt;
  co_return std::move(*received);
}

// Which paths the server and its embedded relay leave open.
struct Forced {
  bool silent_query = false;  // the relay's UDP port ignores the public-address query: no media socket
  bool no_forwarding = false;
  bool refused_links = false;
  bool no_candidates = false;  // Candidates arrive without addresses
};

SignalServer::Options relay_forced(Forced forced) {
  SignalServer::Options options;
  options.embed_relay = true;
  if (forced.silent_query) options.relay_udp.reply = fixture::RelayUdpOptions::Reply::silence;
  options.relay_udp.forward = !forced.no_forwarding;
  options.relay_faults.refuse_links = forced.refused_links;
  options.strip_candidates = forced.no_candidates;
  return options;
}

// Shorter holds than the system's, in the same order.
MediaSettings quick_holds() {
  MediaSettings settings;
  settings.relay_quic_hold = 300ms;
  settings.relay_link_hold = 600ms;
  return settings;
}

struct PathCase {
  const char* name;
  SignalServer::Options options;
  MediaPath viewer_path;
  MediaPath sharer_path;
  std::chrono::milliseconds not_before;
};

net::awaitable<void> expect_path(SignalServer& server, PathCase c, MediaSettings settings) {
  auto g = co_await granted(server);
  auto both = co_await run_both(g, settings);
  if (!both.viewer || !both.sharer) {
    ADD_FAILURE() << "viewer " << (both.viewer ? "ok" : both.viewer.error().debug()) << ", sharer "
                  << (both.sharer ? "ok" : both.sharer.error().debug());
    co_return;
  }
  EXPECT_EQ(both.viewer->path, c.viewer_path);
  EXPECT_EQ(both.sharer->path, c.sharer_path);
  EXPECT_GE(both.took, c.not_before) << "a relay attempt started before its hold";
  EXPECT_TRUE(both.viewer->endpoint && both.sharer->endpoint) << "kept for the session, whatever won";

  const auto reports = server.received_of(v1::Envelope::kReportPath);
  EXPECT_EQ(reports.size(), 1u) << "only the viewer reports the path";
  if (!reports.empty()) {
    EXPECT_EQ(reports[0].report_path().join_id(), g.join_id);
    EXPECT_EQ(reports[0].report_path().path(), static_cast<std::int32_t>(c.viewer_path));
  }

  share::v1::ControlMessage hello;
  hello.mutable_hello()->set_protocol_minor(6);
  auto to_sharer = co_await carry(*both.viewer, *both.sharer, hello);
  EXPECT_TRUE(to_sharer && to_sharer->hello().protocol_minor() == 6);
  share::v1::ControlMessage info;
  info.mutable_share_info()->set_name("Somchai");
  auto to_viewer = co_await carry(*both.sharer, *both.viewer, info);
  EXPECT_TRUE(to_viewer && to_viewer->share_info().name() == "Somchai");
}

TEST(MediaStep, EachPathWinsWhenTheOthersAreForcedOff) {
  const auto settings = quick_holds();
  const PathCase cases[] = {
      {"direct QUIC", relay_forced({.no_forwarding = true, .refused_links = true}), MediaPath::direct_quic,
       MediaPath::direct_quic, 0ms},
      {"QUIC through the relay's UDP port", relay_forced({.refused_links = true, .no_candidates = true}),
       MediaPath::relay_quic, MediaPath::direct_quic, settings.relay_quic_hold},
      {"the relay link", relay_forced({.no_forwarding = true, .no_candidates = true}), MediaPath::relay_link,
       MediaPath::relay_link, settings.relay_link_hold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server(c.options,
                    [c, settings](SignalServer& server) { return test::then_settle(expect_path(server, c, settings)); });
  }
}

TEST(MediaStep, AGrantWithoutARelaySendsEmptyCandidatesThenFailsWithNoPath) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto g = co_await granted(server);
    EXPECT_FALSE(g.viewer_grant.has_relay());
    const MediaSettings settings;
    auto both = co_await run_both(g, settings);
    EXPECT_EQ(both.viewer, std::unexpected(SessionError::no_path()));
    EXPECT_EQ(both.sharer, std::unexpected(SessionError::no_path()));
    const auto sent = server.received_of(v1::Envelope::kCandidates);
    EXPECT_EQ(sent.size(), 2u) << "both sides still send Candidates";
    for (const auto& candidates : sent) {
      EXPECT_EQ(candidates.candidates().join_id(), g.join_id);
      EXPECT_EQ(candidates.candidates().addresses_size(), 0);
    }
    EXPECT_TRUE(server.received_of(v1::Envelope::kReportPath).empty());
  });
}

net::awaitable<void> late_candidates(SignalServer& server) {
  auto g = co_await granted(server);
  // Each side's Candidates reach the other one after it stopped waiting.
  for (int side = 0; side < 2; ++side)
    server.fail_next(v1::Envelope::kCandidates, {.kind = fixture::SignalFault::Kind::answer, .delay = 600ms});
  auto settings = quick_holds();
  settings.candidates_wait = 250ms;
  auto both = co_await run_both(g, settings);
  if (!both.viewer || !both.sharer) {
    ADD_FAILURE() << "no media session";
    co_return;
  }
  // A direct attempt would have won long before the relay's UDP port was tried.
  EXPECT_EQ(both.viewer->path, MediaPath::relay_quic);
  EXPECT_EQ(both.sharer->path, MediaPath::direct_quic);
}

TEST(MediaStep, LateCandidatesLeaveOnlyTheRelayAttempts) {
  run_with_server(relay_forced({.refused_links = true}),
                  [](SignalServer& server) { return test::then_settle(late_candidates(server)); });
}

TEST(MediaStep, WithoutAnEndpointARefusingRelayEndsTheRaceAtItsHoldNotAtTheLimit) {
  const auto options = relay_forced({.silent_query = true, .refused_links = true});
  run_with_server(options, [](SignalServer& server) -> net::awaitable<void> {
    auto g = co_await granted(server);
    MediaSettings settings;  // the system's holds and race limit
    settings.public_address_query = {.attempts = 2, .attempt_wait = 50ms};
    auto both = co_await run_both(g, settings);
    EXPECT_EQ(both.viewer, std::unexpected(SessionError::no_path()));
    EXPECT_EQ(both.sharer, std::unexpected(SessionError::no_path()));
    EXPECT_GE(both.took, settings.relay_link_hold);
    EXPECT_LT(both.took, settings.relay_link_hold + 1500ms);
    for (const auto& candidates : server.received_of(v1::Envelope::kCandidates))
      EXPECT_EQ(candidates.candidates().addresses_size(), 0) << "no media socket, no candidates";
  });
}

TEST(MediaStep, KeepAliveDatagramsStopWhenTheRaceEnds) {
  const auto options = relay_forced({.refused_links = true});
  run_with_server(options, [](SignalServer& server) -> net::awaitable<void> {
    auto g = co_await granted(server);
    // The test plays the sharer: its only candidate is a socket that answers nothing.
    test::KeepAliveCounter sharer_socket;
    v1::Candidates candidates;
    candidates.set_join_id(g.join_id);
    candidates.add_addresses(transport::to_text(sharer_socket.address()));
    test::must(g.sharer.send(std::move(candidates)), "candidates");

    MediaSettings settings;
    settings.race_limit = 700ms;  // before either relay attempt starts
    auto sessions = varno::test::paired_sessions(g.join_id);
    const auto start = Clock::now();
    auto viewer = co_await connect_viewer(g.viewer, g.join_id, g.viewer_grant, sessions.viewer, settings);
    EXPECT_EQ(viewer, std::unexpected(SessionError::no_path()));
    EXPECT_LT(Clock::now() - start, settings.race_limit + 10s);  // the race's limit, with room for a slow machine
    EXPECT_GE(sharer_socket.drain(), 3) << "rounds at once and every 200 ms during the race";
    co_await async::sleep_for(500ms);
    EXPECT_EQ(sharer_socket.drain(), 0) << "no keep-alive leaves after the race";
  });
}

}  // namespace
}  // namespace varno::session::media
