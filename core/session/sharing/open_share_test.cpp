// Registering a share, its code requests, its refusals and its wait for a pending viewer to go.
#include "session/sharing/open_share.h"

#include <gtest/gtest.h>

#include "protocol-rendezvous/body.h"
#include "session/sharing/testing/share_flow_test_support.h"

namespace varno::session::inline sharing {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using fixture::SignalFault;
using fixture::SignalServer;
using test::eventually;
using test::finish;
using test::identity;
using test::must;
using test::registered_share;
using test::run_with_server;
using test::sent_of;
using test::start;

constexpr std::int64_t day_ms = 86'400'000;

TEST(RegisterShare, ExpiryCountsOnlyLifetimesUpToOneDay) {
  struct Case {
    const char* name;
    std::int64_t server_time_ms;
    std::int64_t lifetime_ms;
    bool expires;
  };
  const Case cases[] = {
      {"expiry equal to the server time", 1'700'000'000'000, 0, false},
      {"one day exactly", 1'700'000'000'000, day_ms, true},
      {"one day and a millisecond", 1'700'000'000'000, day_ms + 1, false},
      {"ten minutes", 1'700'000'000'000, 600'000, true},
      {"no usable server time", -1000, 5000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SignalServer::Options options;
    options.server_time_ms = c.server_time_ms;
    options.share_lifetime_ms = c.lifetime_ms;
    run_with_server(options, [&](SignalServer& server) -> net::awaitable<void> {
      const auto before = std::chrono::steady_clock::now();
      auto share = co_await registered_share(server);
      const auto after = std::chrono::steady_clock::now();
      VARNO_CO_ASSERT(share.expiry().has_value() == c.expires);
      if (c.expires) {
        EXPECT_GE(*share.expiry(), before + std::chrono::milliseconds(c.lifetime_ms));
        EXPECT_LE(*share.expiry(), after + std::chrono::milliseconds(c.lifetime_ms));
      }
    });
  }
}

TEST(RegisterShare, StartsWithARandomLinkSecretAndOnlyTheLinkRoute) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto share = co_await registered_share(server);
    const auto& routes = share.routes();
    EXPECT_FALSE(routes.session_id.empty());
    EXPECT_EQ(routes.link_secret.size(), 32u);
    EXPECT_EQ(routes.link_secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(routes.link_valid);
    EXPECT_FALSE(routes.code_valid);
    EXPECT_FALSE(routes.code_secret);
    EXPECT_EQ(share.refusals()[0] + share.refusals()[1], 0u);
    EXPECT_TRUE(share.displays().empty());
    EXPECT_EQ(share.shown_display(), 0u);
    const auto sent = sent_of(server, 1, v1::Envelope::kRegisterShare);
    VARNO_CO_ASSERT(sent.size() == 1u);
    EXPECT_EQ(sent[0].register_share().ask_id(), "");
  });
}

TEST(RegisterShare, AnAskAgreesTheLinkSecretWithTheAskingDevice) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto sharer_key = must(own_device::new_key(), "sharer key");
    auto asker_key = must(own_device::new_key(), "asker key");
    ShareAsk ask{.ask_id = "ask-7", .private_key = sharer_key.private_key, .device_key = asker_key.public_key};
    auto share = must(co_await register_share(server.url(), identity("sharer-device"), test::plain_settings,
                                              test::sharer_me(), ask),
                      "register");
    std::array<std::uint8_t, 64> input{};
    std::ranges::copy(asker_key.private_key.bytes, input.begin());
    std::ranges::copy(sharer_key.public_key, input.begin() + 32);
    const auto expected =
        must(own_device::derive_secret(input, own_device::Role::viewer, wire::as_bytes(share.routes().session_id)),
             "derive");
    EXPECT_EQ(share.routes().link_secret, expected);
    EXPECT_EQ(sent_of(server, 1, v1::Envelope::kRegisterShare).at(0).register_share().ask_id(), "ask-7");
  });
}

TEST(RegisterShare, FailsOnAnyOtherFirstReply) {
  struct Case {
    const char* name;
    SignalFault fault;
    SessionError expected;
  };
  const Case cases[] = {
      {"another body", {.kind = SignalFault::Kind::wrong_body},
       SessionError::protocol("expected ShareRegistered")},
      {"a server error", {.kind = SignalFault::Kind::error, .error_code = 3},
       SessionError::server(ServerErrorCode::Busy)},
      {"the connection closes", {.kind = SignalFault::Kind::close}, SessionError::disconnected()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      server.fail_next(v1::Envelope::kRegisterShare, c.fault);
      auto share = co_await register_share(server.url(), identity(), test::plain_settings, test::sharer_me(),
                                           std::nullopt);
      VARNO_CO_ASSERT(!share);
      EXPECT_EQ(share.error(), c.expected);
    });
  }
}

TEST(RegisterShare, HelloOkAgainIsNotARegistration) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    server.fail_next(v1::Envelope::kRegisterShare, {.kind = SignalFault::Kind::silence});
    auto pending = start(executor,
                         register_share(server.url(), identity(), test::plain_settings, test::sharer_me(), std::nullopt));
    co_await eventually([&] { return !sent_of(server, 1, v1::Envelope::kRegisterShare).empty(); });
    server.send(1, rendezvous::with_body(v1::HelloOk{}));
    auto share = co_await finish(pending);
    EXPECT_EQ(share.error(), SessionError::protocol("expected ShareRegistered"));
  });
}

v1::Envelope peer_left(std::string join_id) {
  v1::PeerLeft left;
  left.set_join_id(std::move(join_id));
  return rendezvous::with_body(std::move(left));
}

TEST(OpenShareCodes, TwoRequestsBeforeTheAnswerServeOnlyTheSecond) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    server.fail_next(v1::Envelope::kRequestBackupCode, {.delay = 50ms});
    server.fail_next(v1::Envelope::kRequestBackupCode, {.delay = 50ms});
    auto first = co_await share.code_requester().request_code();
    auto second = co_await share.code_requester().request_code();
    auto event = start(executor, share.next_event());

    EXPECT_FALSE((co_await first.receive()).has_value());
    auto code = co_await second.receive();
    VARNO_CO_ASSERT(code && *code);
    EXPECT_EQ((*code)->size(), 12u);
    const std::string first_digits = (*code)->substr(5);
    EXPECT_EQ(share.routes().code_secret, first_digits);
    EXPECT_TRUE(share.routes().code_valid);
    // The second answer finds nobody waiting; its digits still replace the first code's.
    EXPECT_TRUE(co_await eventually([&] { return share.routes().code_secret != first_digits; }));
    EXPECT_EQ(sent_of(server, 1, v1::Envelope::kRequestBackupCode).size(), 2u);

    server.send(1, peer_left("someone"));
    auto returned = co_await finish(event);
    EXPECT_TRUE(returned && returned->has_peer_left());
  });
}

TEST(OpenShareCodes, ACodeNobodyAskedForStillOpensTheCodeRoute) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    auto event = start(executor, share.next_event());
    v1::BackupCodeIssued issued;
    issued.set_prefix("04321");
    server.send(1, rendezvous::with_body(std::move(issued)));
    server.send(1, peer_left("someone"));
    auto returned = co_await finish(event);
    EXPECT_TRUE(returned && returned->has_peer_left());
    EXPECT_TRUE(share.routes().code_valid);
    VARNO_CO_ASSERT(share.routes().code_secret);
    EXPECT_EQ(share.routes().code_secret->size(), 7u);
  });
}

TEST(OpenShareCodes, AServerErrorGoesToThePendingReplyOnly) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    server.fail_next(v1::Envelope::kRequestBackupCode, {.kind = SignalFault::Kind::error, .error_code = 6});
    auto reply = co_await share.code_requester().request_code();
    auto event = start(executor, share.next_event());
    auto refused = co_await reply.receive();
    VARNO_CO_ASSERT(refused);
    EXPECT_EQ(*refused, std::unexpected(SessionError::server(ServerErrorCode::RateLimited)));
    EXPECT_FALSE(share.routes().code_valid);

    // With no code reply pending, the server's Error ends the wait.
    v1::Error error;
    error.set_code(3);
    server.send(1, rendezvous::with_body(std::move(error)));
    EXPECT_EQ(co_await finish(event), std::unexpected(SessionError::server(ServerErrorCode::Busy)));
  });
}

// A fifth request waits for room in the queue of 4: it gets in once the share takes one, and each of the five
// is served with a request to the server, which answers none, so that no code is there to answer with.
TEST(OpenShareCodes, AFifthRequestWaitsForRoom) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    for (std::size_t i = 0; i <= code_request_capacity; ++i)
      server.fail_next(v1::Envelope::kRequestBackupCode, {.kind = SignalFault::Kind::silence});
    const auto requester = share.code_requester();
    std::vector<CodeReplyReceiver> waiting;
    for (std::size_t i = 0; i < code_request_capacity; ++i) waiting.push_back(co_await requester.request_code());
    auto fifth = start(executor, requester.request_code());
    auto event = start(executor, share.next_event());
    (void)co_await finish(fifth);
    EXPECT_TRUE(co_await eventually([&] { return sent_of(server, 1, v1::Envelope::kRequestBackupCode).size() == 5; }));
    server.send(1, peer_left("someone"));
    auto returned = co_await finish(event);
    EXPECT_TRUE(returned && returned->has_peer_left());
  });
}

// Requests queued or waiting for room when the share goes, and requests after it, see their replies closed;
// none of them reached the server.
TEST(OpenShareCodes, RequestsAtTheShareEndOrAfterItAreClosed) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    const auto requester = share.code_requester();
    std::vector<CodeReplyReceiver> waiting;
    for (std::size_t i = 0; i < code_request_capacity; ++i) waiting.push_back(co_await requester.request_code());
    auto fifth = start(executor, requester.request_code());

    EXPECT_TRUE(std::move(share).withdraw());
    waiting.push_back(co_await finish(fifth));
    for (auto& reply : waiting) EXPECT_FALSE((co_await reply.receive()).has_value());
    EXPECT_FALSE((co_await (co_await requester.request_code()).receive()).has_value());
    EXPECT_TRUE(co_await eventually([&] { return !sent_of(server, 1, v1::Envelope::kStopShare).empty(); }));
    EXPECT_TRUE(sent_of(server, 1, v1::Envelope::kRequestBackupCode).empty());
  });
}

TEST(OpenShareReject, TheThirdRefusalOfARouteVoidsIt) {
  struct Case {
    const char* name;
    std::uint32_t route;
    std::size_t count;
  };
  const Case cases[] = {{"link", 1, 0}, {"code", 2, 1}, {"no route", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      auto share = co_await registered_share(server);
      share.routes().code_valid = true;
      for (int i = 0; i < 2; ++i) EXPECT_TRUE(share.reject("join-" + std::to_string(i), c.route));
      EXPECT_TRUE(share.routes().link_valid);
      EXPECT_TRUE(share.routes().code_valid);
      EXPECT_TRUE(share.reject("join-2", c.route));
      EXPECT_EQ(share.refusals()[c.count], 3u);
      EXPECT_EQ(share.refusals()[1 - c.count], 0u);
      EXPECT_EQ(share.routes().link_valid, c.route == 2);
      EXPECT_EQ(share.routes().code_valid, c.route != 2);
      // A fourth refusal voids the route again.
      EXPECT_TRUE(share.reject("join-3", c.route));

      std::vector<std::string> order;
      co_await eventually([&] { return test::sent_of(server, 1, v1::Envelope::kVoidRoute).size() == 2; });
      for (const auto& sent : server.received(1)) {
        if (sent.has_reject_access()) order.push_back("reject " + sent.reject_access().join_id());
        if (sent.has_void_route()) order.push_back("void " + std::to_string(sent.void_route().route()));
      }
      const std::string voided = "void " + std::to_string(c.route);
      EXPECT_EQ(order, (std::vector<std::string>{"reject join-0", "reject join-1", "reject join-2", voided,
                                                 "reject join-3", voided}));
    });
  }
}

TEST(OpenShareWithdrawn, OnlyThePendingViewersLeavingEndsTheWait) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    auto viewer = co_await test::raw_viewer(server, share.routes().session_id);
    auto requested = must(co_await share.next_event(), "requested");
    VARNO_CO_ASSERT(requested.has_join_requested());
    auto wait = start(executor, share.wait_until_withdrawn(viewer.join_id));

    server.send(1, peer_left("another-join"));
    // A second viewer asks while the first one's request waits: read and dropped, never answered.
    auto second = co_await test::raw_viewer(server, share.routes().session_id);

    v1::CancelJoin cancel;
    cancel.set_join_id(viewer.join_id);
    must(viewer.connection.send(std::move(cancel)), "cancel");
    EXPECT_TRUE(co_await finish(wait));
    EXPECT_TRUE(sent_of(server, 1, v1::Envelope::kRejectAccess).empty());
    // The wait read everything up to the pending viewer's PeerLeft: what the share reads next is what came after.
    v1::SessionEnded marker;
    marker.set_join_id("marker");
    server.send(1, rendezvous::with_body(std::move(marker)));
    auto next = must(co_await share.next_event(), "marker");
    EXPECT_TRUE(next.has_session_ended() && next.session_ended().join_id() == "marker") << next.ShortDebugString();
  });
}

TEST(OpenShareDisplays, SetDisplaysReplacesTheList) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto share = co_await registered_share(server);
    share.set_displays({{1, 1920, 1080}, {2, 1280, 1024}}, 2);
    share.set_displays({{3, 800, 600}}, 3);
    EXPECT_EQ(share.displays(), (std::vector<varno::media::DisplayInfo>{{3, 800, 600}}));
    EXPECT_EQ(share.shown_display(), 3u);
  });
}

}  // namespace
}  // namespace varno::session::sharing
