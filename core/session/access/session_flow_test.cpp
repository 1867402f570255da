// A share's whole road on two cores in one process, through the test signalling server and its relay on
// 127.0.0.1: the sharer's approval and decline, the viewer's access request, and the running sessions that they
// leave, up to their end.
#include <gtest/gtest.h>

#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "session/media/media_step.h"
#include "session/access/testing/session_flow_test_support.h"
#include "session/running/testing/idle_notices.h"

namespace varno::session::inline access {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using fixture::SignalServer;
using test::finish;
using test::must;
using test::Road;
using test::run_with_server;

share::v1::ControlMessage first_frame_report() {
  share::v1::ControlMessage message;
  message.mutable_first_frame_received();
  return message;
}

share::v1::ControlMessage close_with(std::int32_t reason) {
  share::v1::ControlMessage message;
  message.mutable_close()->set_reason(reason);
  return message;
}

v1::Envelope peer_left(std::string join_id) {
  v1::Envelope envelope;
  envelope.mutable_peer_left()->set_join_id(std::move(join_id));
  return envelope;
}

// The scenario, then time for the runtime to close what the scenario left before the test's io_context stops.
template <class Body>
std::function<net::awaitable<void>(SignalServer&)> settled(Body body) {
  return [body](SignalServer& server) { return test::then_settle(body(server)); };
}

// Clients of the test server: the sharer registers first, the viewer joins second.
constexpr int sharer_client = 1;
constexpr int viewer_client = 2;

struct RoadCase {
  const char* name;
  SignalServer::Options options;
  Road road;
  MediaPath viewer_path;
  MediaPath sharer_path;
};

net::awaitable<void> whole_road(SignalServer& server, RoadCase c) {
  auto settings = test::quick_settings();
  // The viewer's Close always comes here, but a busy machine may deliver it on the media path well after the
  // server's word that the viewer left: the sharer waits for it rather than end without a reason.
  settings.timing.peer_left_grace = std::chrono::seconds(30);
  auto [sharer, viewer] = co_await test::let_in(server, c.road, settings);
  const auto join_id = viewer.parts.join_id;
  EXPECT_EQ(sharer.parts.join_id, join_id);
  EXPECT_EQ(viewer.parts.path, c.viewer_path);
  EXPECT_EQ(sharer.parts.path, c.sharer_path);
  const auto reports = server.received_of(v1::Envelope::kReportPath);
  EXPECT_EQ(reports.size(), 1u);
  if (!reports.empty()) EXPECT_EQ(reports[0].report_path().path(), static_cast<std::int32_t>(c.viewer_path));

  // What Welcome carried.
  EXPECT_EQ(viewer.parts.targets->displays->get(), test::two_displays);
  EXPECT_TRUE(viewer.control_allowed);
  EXPECT_TRUE(viewer.parts.clipboard.is_open());
  EXPECT_TRUE(viewer.parts.files.files_allowed() && viewer.parts.files.peer_supports_files());
  EXPECT_EQ(viewer.sharer_protocol_minor, 6u);
  EXPECT_EQ(sharer.shared_displays->get(), test::two_displays);
  EXPECT_EQ(sharer.viewer_protocol_minor, 6u);
  EXPECT_TRUE(sharer.parts.files.files_allowed() && sharer.parts.files.peer_supports_files());
  EXPECT_EQ(sharer.parts.files.size_limit(), largest_file_bytes);
  EXPECT_EQ(sharer.pace->limit(), 1000u);

  auto report = first_frame_report();
  EXPECT_TRUE(co_await test::send_control(viewer.parts.control_sender, std::move(report)));
  auto frame_wakes = test::idle_first_frame_notices();
  const auto first_frame = co_await sharer.wait_for_first_frame(frame_wakes);
  EXPECT_EQ(first_frame.index(), 0u);
  if (first_frame.index() == 0) EXPECT_TRUE(std::get<0>(first_frame).has_value());
  const std::function<bool()> reported = [&] { return !server.received_of(v1::Envelope::kReportFirstFrame).empty(); };
  EXPECT_TRUE(co_await test::eventually(reported));
  const auto shown = server.received_of(v1::Envelope::kReportFirstFrame);
  EXPECT_EQ(shown.size(), 1u);
  if (!shown.empty()) EXPECT_EQ(shown[0].report_first_frame().join_id(), join_id);

  // The viewer ends, being away too long; the sharer's wait gives its reason.
  EXPECT_TRUE(co_await ViewerSession::end(std::move(viewer), 1));
  auto end_wakes = test::idle_sharer_end_notices();
  const auto ended = co_await sharer.wait_until_ended(end_wakes);
  EXPECT_EQ(ended, (WaitOutcome<EndCode, SharerEndNotice>(EndCode{1})));
  // The viewer's SessionEnded goes out behind its Close, on the other path: the sharer may hear the Close first.
  const std::function<bool()> told = [&] {
    return test::sent_of(server, viewer_client, v1::Envelope::kSessionEnded).size() == 1;
  };
  EXPECT_TRUE(co_await test::eventually(told));
}

TEST(SessionFlow, TheWholeRoadOverEachPathAndEachKindOfJoin) {
  SignalServer::Options nine = test::relay_forced({.no_forwarding = true, .refused_links = true});
  nine.prefix_digits = 4;
  SignalServer::Options twelve = nine;
  twelve.prefix_digits = 5;
  const RoadCase cases[] = {
      {"link, direct QUIC", test::relay_forced({.no_forwarding = true, .refused_links = true}), {},
       MediaPath::direct_quic, MediaPath::direct_quic},
      {"link, QUIC through the relay's UDP port", test::relay_forced({.refused_links = true, .no_candidates = true}),
       {}, MediaPath::relay_quic, MediaPath::direct_quic},
      {"link, the relay link", test::relay_forced({.no_forwarding = true, .no_candidates = true}), {},
       MediaPath::relay_link, MediaPath::relay_link},
      {"9-digit code", nine, {.by_code = true}, MediaPath::direct_quic, MediaPath::direct_quic},
      {"12-digit code", twelve, {.by_code = true}, MediaPath::direct_quic, MediaPath::direct_quic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server(c.options, [c](SignalServer& server) { return test::then_settle(whole_road(server, c)); });
  }
}

// The sharer's choices as Welcome and the two session records carry them. A view-only viewer's input channel is
// never handed out on the sharer's side, and a viewer cannot switch on the clipboard following that the sharer
// left off.
net::awaitable<void> choices(SignalServer& server, Road road) {
  const auto settings = test::quick_settings();
  auto [sharer, viewer] = co_await test::let_in(server, road, settings);
  const bool clipboard_open = road.control && road.clipboard;
  EXPECT_EQ(viewer.control_allowed, road.control);
  EXPECT_EQ(sharer.control_allowed, road.control);
  EXPECT_EQ(viewer.parts.clipboard.is_open(), clipboard_open);
  EXPECT_EQ(sharer.parts.clipboard.is_open(), clipboard_open);
  EXPECT_EQ(viewer.parts.files.files_allowed(), road.control);
  EXPECT_EQ(sharer.parts.files.files_allowed(), road.control);

  auto input = co_await secure::SecureChannel::open(viewer.parts.connection, secure::input_channel);
  EXPECT_TRUE(input.has_value());
  auto taken = co_await sharer.parts.channels->accept(secure::input_channel);
  EXPECT_EQ(taken.has_value(), road.control);
  if (!road.control && !taken) {
    EXPECT_EQ(taken.error().protocol_text(), "channel is never accepted");
  }

  auto switch_on = share::v1::ControlMessage();
  switch_on.mutable_clipboard_changed()->set_enabled(true);
  EXPECT_TRUE(co_await test::send_control(viewer.parts.control_sender, std::move(switch_on)));
  auto report = first_frame_report();
  EXPECT_TRUE(co_await test::send_control(viewer.parts.control_sender, std::move(report)));
  auto frame_wakes = test::idle_first_frame_notices();
  const auto first_frame = co_await sharer.wait_for_first_frame(frame_wakes);
  EXPECT_EQ(first_frame.index(), 0u);
  EXPECT_EQ(sharer.parts.clipboard.is_open(), clipboard_open) << "only the sharer switches its clipboard";
}

TEST(SessionFlow, TheSharersChoicesHoldOnBothSides) {
  struct Case {
    const char* name;
    Road road;
  };
  const Case cases[] = {
      {"view only", {.control = false, .clipboard = true}},
      {"control, clipboard off", {.control = true, .clipboard = false}},
      {"control and clipboard", {.control = true, .clipboard = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server(test::relay_forced({.no_forwarding = true, .refused_links = true}),
                    [c](SignalServer& server) { return test::then_settle(choices(server, c.road)); });
  }
}

// What the sharer's side does before the grant, and what the viewer makes of it.
using SharerScript = std::function<net::awaitable<void>(test::Asked&)>;

net::awaitable<void> refusal(SignalServer& server, SharerScript script, SessionError expected) {
  const auto settings = test::quick_settings();
  auto a = co_await test::asked(server, Road{}, settings);
  co_await script(a);
  auto outcome = co_await finish(a.asking);
  EXPECT_EQ(outcome.index(), 1u);
  if (auto* failure = std::get_if<SessionError>(&outcome)) EXPECT_EQ(*failure, expected);
}

SharerScript rejects_then_leaves(std::vector<std::pair<std::int32_t, std::uint32_t>> rejects) {
  return [rejects](test::Asked& a) -> net::awaitable<void> {
    for (const auto& [reason, seconds] : rejects) {
      share::v1::ControlMessage message;
      message.mutable_reject()->set_reason(reason);
      message.mutable_reject()->set_locked_seconds(seconds);
      must(a.share.connection().send_to_peer(*a.pending.session, a.pending.join_id, message), "reject");
    }
    // A record that does not open with the session's keys changes nothing.
    v1::PeerMessage garbage;
    garbage.set_join_id(a.pending.join_id);
    garbage.set_data("not a sealed record");
    must(a.share.connection().send(std::move(garbage)), "garbage");
    must(a.share.reject(a.pending.join_id, a.pending.route), "refuse the join");
    co_return;
  };
}

TEST(SessionFlow, TheViewerLearnsWhyTheSharersSideLeft) {
  struct Case {
    const char* name;
    SharerScript script;
    SessionError expected;
  };
  const Case cases[] = {
      {"declined",
       [](test::Asked& a) -> net::awaitable<void> {
         must(decline(a.share, a.pending), "decline");
         // The viewer came by link: the link works no more, at the first no.
         EXPECT_FALSE(a.share.routes().link_valid);
         co_return;
       },
       SessionError::declined()},
      {"locked for 300 s", rejects_then_leaves({{4, 300}}), SessionError::locked(300)},
      {"wrong secret, then locked", rejects_then_leaves({{3, 0}, {4, 60}}), SessionError::locked(60)},
      {"locked, then wrong secret", rejects_then_leaves({{4, 60}, {3, 0}}), SessionError::wrong_secret()},
      {"another reason", rejects_then_leaves({{1, 0}}), SessionError::declined()},
      {"no reason at all", rejects_then_leaves({}), SessionError::declined()},
      {"the sharer's connection ends",
       [](test::Asked& a) -> net::awaitable<void> {
         { const OpenShare gone = std::move(a.share); }
         co_return;
       },
       SessionError::declined()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&c](SignalServer& server) { return refusal(server, c.script, c.expected); });
  }
}

TEST(SessionFlow, AnUnlockNeedsASharerOfMinorFour) {
  for (const std::uint32_t minor : {3u, 4u}) {
    SCOPED_TRACE(minor);
    run_with_server([minor](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
      auto share = co_await test::registered_share(server);
      auto waiting = test::start(executor, share.wait_for_request());
      auto joined = must(co_await join_share(server.url(), test::identity("viewer-device"), test::plain_settings,
                                             test::link_of(share)),
                         "join");
      joined.sharer_minor = minor;
      const auto sent_before = test::sent_of(server, viewer_client, v1::Envelope::kPeerMessage).size();
      auto stop = std::make_shared<async::Wake>();
      std::optional<Unlock> unlock = Unlock{.ticket = "ticket-1", .secret = "pin"};
      auto asking = test::start(executor, request_access(std::move(joined), test::viewer_me(), std::move(unlock),
                                                         stop, test::quick_settings()));
      if (minor < 4) {
        const auto outcome = co_await finish(asking);
        const auto* failure = std::get_if<SessionError>(&outcome);
        EXPECT_TRUE(failure && *failure == SessionError::update_required());
        EXPECT_EQ(test::sent_of(server, viewer_client, v1::Envelope::kPeerMessage).size(), sent_before);
        co_return;
      }
      auto pending = must(co_await finish(waiting), "wait for request");
      VARNO_CO_ASSERT(pending.unlock.has_value());
      EXPECT_EQ(pending.unlock->ticket, "ticket-1");
      EXPECT_EQ(pending.unlock->secret, "pin");
      stop->notify_all();
      EXPECT_TRUE(std::holds_alternative<Cancelled>(co_await finish(asking)));
    });
  }
}

TEST(SessionFlow, StoppingTheJoinWhileTheGrantIsAwaitedCancelsAndReleasesTheConnection) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto a = co_await test::asked(server, Road{}, test::quick_settings());
    a.stop->notify_all();
    EXPECT_TRUE(std::holds_alternative<Cancelled>(co_await finish(a.asking)));
    const std::function<bool()> closed = [&] { return server.close_state(viewer_client).closed; };
    EXPECT_TRUE(co_await test::eventually(closed));
  });
}

// Messages of another join reach both sides while the grant is awaited: a second viewer that joined and left,
// and a grant that is not theirs. Neither ends the approval or the request.
TEST(SessionFlow, AnotherJoinsMessagesDoNotEndTheApprovalOrTheRequest) {
  run_with_server(test::relay_forced({.no_forwarding = true, .refused_links = true}),
                  settled([](SignalServer& server) -> net::awaitable<void> {
    const auto executor = co_await net::this_coro::executor;
    const auto settings = test::quick_settings();
    auto a = co_await test::asked(server, Road{}, settings);
    const auto session_id = a.share.routes().session_id;
    server.fail_next(v1::Envelope::kApproveAccess, {.kind = fixture::SignalFault::Kind::answer, .delay = 300ms});
    auto approving = test::start(
        executor, approve_access(std::move(a.share), std::move(a.pending), true, true, settings));

    // A second viewer joins and its connection drops: the sharer hears JoinRequested and PeerLeft of its join.
    {
      auto second = must(co_await SignalConnection::connect(server.url(), test::identity("second-viewer")), "connect");
      v1::JoinByLink join;
      join.set_session_id(session_id);
      must(second.send(std::move(join)), "second join");
      auto accepted = must(co_await second.receive(), "second accepted");
      EXPECT_TRUE(accepted.has_join_accepted());
    }
    v1::Envelope other_grant;
    other_grant.mutable_session_grant()->set_join_id("another-join");
    server.send(sharer_client, other_grant);
    server.send(viewer_client, peer_left("another-join"));
    server.send(viewer_client, other_grant);
    auto sharer = co_await finish(approving);
    auto viewer = co_await finish(a.asking);
    EXPECT_TRUE(sharer.has_value()) << (sharer ? "" : sharer.error().debug());
    EXPECT_TRUE(std::holds_alternative<ViewerSession>(viewer));
  }));
}

net::awaitable<void> end_orders(SignalServer& server, std::chrono::milliseconds close_after_peer_left,
                                std::chrono::milliseconds grace, bool close_first, EndCode expected) {
  auto settings = test::quick_settings();
  settings.timing.peer_left_grace = grace;
  auto [sharer, viewer] = co_await test::let_in(server, Road{}, settings);
  const auto join_id = viewer.parts.join_id;
  // The sharer waits all along, as the sharing API does.
  auto end_wakes = test::idle_sharer_end_notices();
  auto ending = test::start(co_await net::this_coro::executor, sharer.wait_until_ended(end_wakes));
  auto close = close_with(2);
  if (close_first) EXPECT_TRUE(co_await test::send_control(viewer.parts.control_sender, std::move(close)));
  server.send(sharer_client, peer_left(join_id));
  if (!close_first) {
    co_await async::sleep_for(close_after_peer_left);
    EXPECT_TRUE(co_await test::send_control(viewer.parts.control_sender, std::move(close)));
  }
  EXPECT_EQ(co_await finish(ending), (WaitOutcome<EndCode, SharerEndNotice>(expected)));
}

// The viewer's Close (reason 2) and the server's PeerLeft in each order: the Close counts when it comes first or
// within the grace time after PeerLeft; later, the session ends without a reason. The grace and the delay are
// far apart either way, so that a slow machine's own delays cannot turn one case into the other.
TEST(SessionFlow, PeerLeftAndCloseInEachOrder) {
  struct Case {
    const char* name;
    bool close_first;
    std::chrono::milliseconds close_after;
    std::chrono::milliseconds grace;
    EndCode expected;
  };
  const Case cases[] = {
      {"Close, then PeerLeft", true, 0ms, 300ms, 2},
      {"PeerLeft, then Close within the grace time", false, 100ms, 20'000ms, 2},
      {"PeerLeft, then Close after the grace time", false, 3000ms, 300ms, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server(test::relay_forced({.no_forwarding = true, .refused_links = true}), [c](SignalServer& server) {
      return test::then_settle(end_orders(server, c.close_after, c.grace, c.close_first, c.expected));
    });
  }
}

TEST(SessionFlow, NoFirstFrameReportGivesTheReservationBack) {
  run_with_server(test::relay_forced({.no_forwarding = true, .refused_links = true}),
                  settled([](SignalServer& server) -> net::awaitable<void> {
    auto settings = test::quick_settings();
    settings.timing.first_frame_limit = 200ms;
    auto parties = co_await test::let_in(server, Road{}, settings);
    auto frame_wakes = test::idle_first_frame_notices();
    const auto first_frame = co_await parties.sharer.wait_for_first_frame(frame_wakes);
    EXPECT_EQ(first_frame,
              (WaitOutcome<SessionResult<void>, FirstFrameNotice>(std::unexpected(SessionError::first_frame_timeout()))));
    const std::function<bool()> released_one = [&] {
      return !server.received_of(v1::Envelope::kReleaseReservation).empty();
    };
    EXPECT_TRUE(co_await test::eventually(released_one));
    const auto released = server.received_of(v1::Envelope::kReleaseReservation);
    EXPECT_EQ(released.size(), 1u);
    if (!released.empty()) EXPECT_EQ(released[0].release_reservation().join_id(), parties.sharer.parts.join_id);
    EXPECT_TRUE(server.received_of(v1::Envelope::kReportFirstFrame).empty());
  }));
}

// No relay in the grant, or a relay that carries nothing and no direct path: both sides fail with NoPath, the
// second within the race limit.
TEST(SessionFlow, NoPathOnEitherSide) {
  struct Case {
    const char* name;
    SignalServer::Options options;
  };
  const Case cases[] = {
      {"no relay in the grant", SignalServer::Options{}},
      {"nothing open", test::relay_forced({.no_forwarding = true, .refused_links = true, .no_candidates = true})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server(c.options, settled([](SignalServer& server) -> net::awaitable<void> {
      auto settings = test::quick_settings();
      settings.media.race_limit = 900ms;
      auto a = co_await test::asked(server, Road{}, settings);
      const auto started = std::chrono::steady_clock::now();
      auto sharer = co_await approve_access(std::move(a.share), std::move(a.pending), true, true, settings);
      auto viewer = co_await finish(a.asking);
      // Bounded by the race's limit, with room for a slow machine.
      EXPECT_LT(std::chrono::steady_clock::now() - started, settings.media.race_limit + 10s);
      EXPECT_EQ(sharer, std::unexpected(SessionError::no_path()));
      const auto* failure = std::get_if<SessionError>(&viewer);
      EXPECT_TRUE(failure && *failure == SessionError::no_path()) << (failure ? failure->debug() : "no failure");
    }));
  }
}

share::v1::ControlMessage share_info(std::string name) {
  share::v1::ControlMessage message;
  message.mutable_share_info()->set_name(std::move(name));
  return message;
}

share::v1::ControlMessage welcome() {
  share::v1::ControlMessage message;
  message.mutable_welcome()->set_permission(2);
  return message;
}

// The test plays the sharer up to the media path and sends the messages; the first one must be a Welcome
// that decodes.
net::awaitable<void> first_control_messages(SignalServer& server, std::vector<share::v1::ControlMessage> sends,
                                            SessionError expected) {
  const auto settings = test::quick_settings();
  auto a = co_await test::asked(server, Road{}, settings);
  v1::ApproveAccess approval;
  approval.set_join_id(a.pending.join_id);
  approval.set_permission(2);
  must(a.share.connection().send(std::move(approval)), "approve");
  v1::SessionGrant grant;
  for (bool granted = false; !granted;) {
    auto message = must(co_await a.share.connection().receive(), "grant");
    granted = message.has_session_grant();
    if (granted) grant = message.session_grant();
  }
  auto sharer = must(co_await media::connect_sharer(a.share.connection(), a.pending.join_id, grant,
                                                    a.pending.session, PeerInput::refused, settings.media),
                     "media step");
  for (auto& message : sends) EXPECT_TRUE(co_await test::send_control(sharer.control_sender, std::move(message)));
  const auto outcome = co_await finish(a.asking);
  const auto* failure = std::get_if<SessionError>(&outcome);
  EXPECT_TRUE(failure && *failure == expected) << (failure ? failure->debug() : "no failure");
}

TEST(SessionFlow, AFirstControlMessageOtherThanWelcomeEndsTheRequest) {
  struct Case {
    const char* name;
    std::vector<share::v1::ControlMessage> sends;
    SessionError expected;
  };
  const Case cases[] = {
      {"ShareInfo", {share_info("Somchai")}, SessionError::protocol("expected Welcome")},
      // A string that is not UTF-8 makes the frame undecodable: the request fails there, whatever follows.
      {"a frame that does not decode, then Welcome", {share_info("\xff\xfe"), welcome()},
       SessionError::secure(secure::SecureError::protocol("invalid control message"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server(test::relay_forced({.no_forwarding = true, .refused_links = true}), [c](SignalServer& server) {
      return test::then_settle(first_control_messages(server, c.sends, c.expected));
    });
  }
}

}  // namespace
}  // namespace varno::session::access
