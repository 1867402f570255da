// The sharer's wait for a viewer's request, against real viewers: pairing by link and by code, the joins it
// refuses or drops, and the routes it gives up.
#include <gtest/gtest.h>

#include <functional>

#include "protocol-rendezvous/body.h"
#include "protocol-share/secure/pairing.h"
#include "session/sharing/testing/share_flow_test_support.h"

namespace varno::session::inline sharing {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using fixture::SignalServer;
using test::finish;
using test::identity;
using test::must;
using test::RawViewer;
using test::registered_share;
using test::run_with_server;
using test::sent_of;
using test::start;

net::awaitable<SessionResult<JoinedShare>> join(SignalServer& server, JoinTarget target,
                                                std::string install_id = "viewer-device") {
  return join_share(server.url(), identity(std::move(install_id)), test::plain_settings, std::move(target));
}

TEST(WaitForRequest, APairedViewerEndsInAPendingRequestAndAJoinedShare) {
  struct Case {
    const char* name;
    bool by_code;
    int prefix_digits;
    bool with_device;
  };
  const Case cases[] = {
      {"link", false, 4, true},
      {"9-digit code", true, 4, false},
      {"12-digit code", true, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SignalServer::Options options;
    options.prefix_digits = c.prefix_digits;
    run_with_server(options, [&](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
      auto share = co_await registered_share(server);
      auto waiting = start(executor, share.wait_for_request());
      JoinTarget target = test::link_of(share);
      if (c.by_code) {
        auto code = co_await (co_await share.code_requester().request_code()).receive();
        VARNO_CO_ASSERT(code && *code);
        EXPECT_EQ((*code)->size(), c.prefix_digits == 4 ? 9u : 12u);
        target = must(parse_join_code(**code), "parse");
      }
      auto joined = must(co_await join(server, std::move(target)), "join");
      EXPECT_EQ(joined.sharer.name, "Somchai");
      EXPECT_EQ(joined.sharer.device_kind, "laptop");
      EXPECT_EQ(joined.sharer.os, "Linux");
      EXPECT_EQ(joined.sharer.app_version, "1.2.3");
      EXPECT_EQ(joined.sharer.device_name, "somchai-pc");
      EXPECT_EQ(joined.sharer.photo, (wire::Bytes{0xff, 0xd8, 0xff}));
      EXPECT_TRUE(joined.sharer.staff_badge.empty());
      EXPECT_EQ(joined.sharer_minor, 6u);

      auto request = test::access_request(c.with_device);
      if (c.with_device) {
        request.mutable_access_request()->mutable_unlock()->set_ticket("ticket-1");
        request.mutable_access_request()->mutable_unlock()->set_secret("pin");
      }
      must(joined.connection.send_to_peer(*joined.session, joined.join_id, request), "access request");
      auto pending = must(co_await finish(waiting), "wait for request");
      EXPECT_EQ(pending.join_id, joined.join_id);
      EXPECT_EQ(pending.route, c.by_code ? 2u : 1u);
      EXPECT_EQ(pending.viewer_minor, 6u);
      EXPECT_EQ(pending.requester.name, "Noy");
      EXPECT_EQ(pending.requester.device_kind, c.with_device ? "phone" : "");
      EXPECT_EQ(pending.requester.os, c.with_device ? "Android" : "");
      EXPECT_EQ(pending.requester.app_version, c.with_device ? "9.9" : "");
      EXPECT_EQ(pending.requester.device_name, "noy-phone");
      EXPECT_EQ(pending.requester.photo, (wire::Bytes{0xff, 0xd8}));
      EXPECT_EQ(pending.requester.staff_badge, (wire::Bytes{'p', 'r', 'o', 'o', 'f'}));
      EXPECT_EQ(pending.unlock.has_value(), c.with_device);
      if (pending.unlock) {
        EXPECT_EQ(pending.unlock->ticket, "ticket-1");
        EXPECT_EQ(pending.unlock->secret, "pin");
      }

      // Both sides hold the same secure session: a record sealed by the sharer opens on the viewer.
      share::v1::ControlMessage note;
      note.mutable_reject()->set_reason(2);
      must(share.connection().send_to_peer(*pending.session, pending.join_id, note), "sharer sends");
      auto got = must(co_await joined.connection.receive_from_peer(joined.session, joined.join_id), "viewer reads");
      EXPECT_EQ(got.reject().reason(), 2);
      EXPECT_EQ(share.refusals()[0] + share.refusals()[1], 0u);
    });
  }
}

net::awaitable<void> wait_for_peer_left(RawViewer& viewer) {
  for (;;) {
    auto message = must(co_await viewer.connection.receive(), "wait for PeerLeft");
    if (message.has_peer_left()) co_return;
  }
}

// A viewer that joins by link, asks for access and so ends the sharer's wait.
net::awaitable<JoinedShare> good_viewer(SignalServer& server, JoinLink link) {
  auto joined = must(co_await join(server, std::move(link), "good-viewer"), "good viewer joins");
  must(joined.connection.send_to_peer(*joined.session, joined.join_id, test::access_request(true)), "request");
  co_return joined;
}

TEST(WaitForRequest, MisbehavingViewersAreRefusedOrDroppedAndTheWaitGoesOn) {
  using Script = std::function<net::awaitable<void>(RawViewer&, std::string secret)>;
  struct Case {
    const char* name;
    Script script;
    std::uint32_t refusals;
  };
  const Case cases[] = {
      {"another protocol major",
       [](RawViewer& viewer, std::string secret) -> net::awaitable<void> {
         auto session = co_await test::pair_raw(viewer, std::move(secret));
         must(viewer.connection.send_to_peer(*session, viewer.join_id, test::hello_message(3)), "hello");
         auto answer = must(co_await viewer.connection.receive_from_peer(session, viewer.join_id), "answer");
         EXPECT_EQ(answer.reject().reason(), 1);
         EXPECT_EQ(answer.reject().locked_seconds(), 0u);
       },
       0},
      {"AccessRequest before Hello",
       [](RawViewer& viewer, std::string secret) -> net::awaitable<void> {
         auto session = co_await test::pair_raw(viewer, std::move(secret));
         must(viewer.connection.send_to_peer(*session, viewer.join_id, test::access_request(true)), "request");
         co_await wait_for_peer_left(viewer);
       },
       1},
      {"Hello twice",
       [](RawViewer& viewer, std::string secret) -> net::awaitable<void> {
         auto session = co_await test::pair_raw(viewer, std::move(secret));
         must(viewer.connection.send_to_peer(*session, viewer.join_id, test::hello_message(2)), "hello");
         auto info = must(co_await viewer.connection.receive_from_peer(session, viewer.join_id), "info");
         EXPECT_TRUE(info.has_share_info());
         must(viewer.connection.send_to_peer(*session, viewer.join_id, test::hello_message(2)), "hello again");
         co_await wait_for_peer_left(viewer);
       },
       1},
      {"a malformed SPAKE2 message",
       [](RawViewer& viewer, std::string) -> net::awaitable<void> {
         PeerMessageTransport link(viewer.join_id, viewer.connection);
         EXPECT_TRUE(co_await link.send(wire::Bytes(33, 0x42)));
         co_await wait_for_peer_left(viewer);
       },
       1},
      {"leaves after its SPAKE2 message",
       [](RawViewer& viewer, std::string secret) -> net::awaitable<void> {
         PeerMessageTransport link(viewer.join_id, viewer.connection);
         const auto started =
             spake2::Spake2::start(spake2::Side::b, wire::as_bytes(secret), wire::as_bytes(secure::pairing_identity_a),
                                   wire::as_bytes(secure::pairing_identity_b));
         EXPECT_TRUE(co_await link.send(wire::Bytes(started.second.begin(), started.second.end())));
         EXPECT_TRUE(co_await link.receive());
         v1::CancelJoin cancel;
         cancel.set_join_id(viewer.join_id);
         must(viewer.connection.send(std::move(cancel)), "cancel");
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
      auto share = co_await registered_share(server);
      auto waiting = start(executor, share.wait_for_request());
      auto viewer = co_await test::raw_viewer(server, share.routes().session_id);
      co_await c.script(viewer, share.routes().link_secret);

      auto joined = co_await good_viewer(server, test::link_of(share));
      auto pending = must(co_await finish(waiting), "wait for request");
      EXPECT_EQ(pending.join_id, joined.join_id);
      EXPECT_EQ(share.refusals()[0], c.refusals);
      EXPECT_EQ(sent_of(server, 1, v1::Envelope::kRejectAccess).size(), c.refusals);
    });
  }
}

// A code lets one request in: the server forgets its prefix at the join. Until then the share answers every ask for
// a code with the one it has, which the sharer may have read out already; a request by the link leaves the code as
// it is; one by the code uses it, and the next ask brings a new code from the server.
TEST(WaitForRequest, TheCodeIsAnsweredAsItIsUntilARequestComesByIt) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    auto waiting = start(executor, share.wait_for_request());
    const auto ask_code = [&]() -> net::awaitable<std::string> {
      auto code = co_await (co_await share.code_requester().request_code()).receive();
      co_return code && *code ? **code : std::string("no code");
    };
    const auto code_asks = [&] { return sent_of(server, 1, v1::Envelope::kRequestBackupCode).size(); };
    const std::string first = co_await ask_code();
    EXPECT_EQ(co_await ask_code(), first);
    EXPECT_EQ(code_asks(), 1u);

    // Both viewers stay connected to the end.
    auto by_link = co_await good_viewer(server, test::link_of(share));
    EXPECT_EQ(must(co_await finish(waiting), "request by the link").route, 1u);
    waiting = start(executor, share.wait_for_request());
    EXPECT_EQ(co_await ask_code(), first) << "a request by the link uses no code";
    EXPECT_EQ(code_asks(), 1u);

    auto by_code = must(co_await join(server, must(parse_join_code(first), "parse"), "code-viewer"), "join by code");
    must(by_code.connection.send_to_peer(*by_code.session, by_code.join_id, test::access_request(false)), "request");
    EXPECT_EQ(must(co_await finish(waiting), "request by the code").route, 2u);
    EXPECT_FALSE(share.routes().code_valid);
    EXPECT_TRUE(share.routes().link_valid);
    waiting = start(executor, share.wait_for_request());
    const std::string second = co_await ask_code();
    EXPECT_NE(second, first) << "the used code is replaced";
    EXPECT_EQ(code_asks(), 2u);
    EXPECT_EQ(co_await ask_code(), second);
  });
}

TEST(WaitForRequest, ThreeWrongSecretsVoidTheLinkAndEndTheShare) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    auto waiting = start(executor, share.wait_for_request());
    for (int i = 0; i < 3; ++i) {
      auto wrong = test::link_of(share);
      wrong.secret = "00000000000000000000000000000000";
      auto joined = co_await join(server, std::move(wrong));
      VARNO_CO_ASSERT(!joined);
      EXPECT_EQ(joined.error().kind(), SessionError::Kind::Secure);
    }
    EXPECT_EQ(co_await finish(waiting), std::unexpected(SessionError::share_voided()));
    EXPECT_FALSE(share.routes().link_valid);

    std::vector<std::string> order;
    co_await test::eventually([&] { return !sent_of(server, 1, v1::Envelope::kVoidRoute).empty(); });
    for (const auto& sent : server.received(1)) {
      if (sent.has_reject_access()) order.push_back("reject");
      if (sent.has_void_route()) order.push_back("void " + std::to_string(sent.void_route().route()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"reject", "reject", "reject", "void 1"}));
  });
}

TEST(WaitForRequest, AJoinAfterTheExpiryIsRefusedThoughTheServerLetItThrough) {
  for (const bool by_code : {false, true}) {
    SCOPED_TRACE(by_code ? "code" : "link");
    // The server's clock stands still, so it never sees the share expire; the sharer's own runs on.
    SignalServer::Options options;
    options.server_time_ms = 1'700'000'000'000;
    options.share_lifetime_ms = 1;
    run_with_server(options, [&](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
      auto share = co_await registered_share(server);
      VARNO_CO_ASSERT(share.expiry().has_value());
      auto waiting = start(executor, share.wait_for_request());
      JoinTarget target = test::link_of(share);
      if (by_code) {
        auto code = co_await (co_await share.code_requester().request_code()).receive();
        VARNO_CO_ASSERT(code && *code);
        target = must(parse_join_code(**code), "parse");
      }
      net::steady_timer expiry(executor);
      expiry.expires_at(*share.expiry());
      co_await expiry.async_wait(net::use_awaitable);
      auto joined = co_await join(server, std::move(target));
      VARNO_CO_ASSERT(!joined);
      const auto refused = sent_of(server, 1, v1::Envelope::kRejectAccess);
      VARNO_CO_ASSERT(refused.size() == 1u);
      EXPECT_EQ(share.refusals()[0] + share.refusals()[1], 0u);
      EXPECT_TRUE(sent_of(server, 1, v1::Envelope::kVoidRoute).empty());
      EXPECT_FALSE(waiting->has_value());

      // The wait goes on until something else ends it.
      v1::Error error;
      error.set_code(3);
      server.send(1, rendezvous::with_body(std::move(error)));
      auto ended = co_await finish(waiting);
      EXPECT_EQ(ended, std::unexpected(SessionError::server(ServerErrorCode::Busy)));
    });
  }
}

TEST(WaitForRequest, JoinsOnARouteWithoutASecretAreRefusedAtOnce) {
  struct Case {
    const char* name;
    std::int32_t announced;
    std::int32_t voided;
    bool share_ends;
  };
  const Case cases[] = {
      {"route 0", 0, 0, true},
      {"route 7 counts as 0", 7, 0, true},
      {"a code before any was issued", 2, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
      auto share = co_await registered_share(server);
      auto waiting = start(executor, share.wait_for_request());
      for (int i = 0; i < 3; ++i) {
        server.announce_next_join_as(c.announced);
        auto joined = co_await join(server, test::link_of(share));
        EXPECT_FALSE(joined);
      }
      EXPECT_EQ(share.refusals()[c.voided == 2 ? 1 : 0], 3u);
      if (c.share_ends) {
        EXPECT_EQ(co_await finish(waiting), std::unexpected(SessionError::share_voided()));
      } else {
        EXPECT_TRUE(share.routes().link_valid);
        auto joined = co_await good_viewer(server, test::link_of(share));
        EXPECT_EQ(must(co_await finish(waiting), "wait").join_id, joined.join_id);
      }
      co_await test::eventually([&] { return !sent_of(server, 1, v1::Envelope::kVoidRoute).empty(); });
      const auto voided = sent_of(server, 1, v1::Envelope::kVoidRoute);
      VARNO_CO_ASSERT(voided.size() == 1u);
      EXPECT_EQ(voided[0].void_route().route(), c.voided);
      EXPECT_EQ(sent_of(server, 1, v1::Envelope::kRejectAccess).size(), 3u);
    });
  }
}

TEST(WaitForRequest, ASecondViewersTrafficDoesNotBreakAPairing) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    auto share = co_await registered_share(server);
    auto waiting = start(executor, share.wait_for_request());
    auto first = co_await test::raw_viewer(server, share.routes().session_id);
    // While the sharer pairs with the first viewer, a second one joins, sends a pairing message and leaves.
    auto second = co_await test::raw_viewer(server, share.routes().session_id);
    PeerMessageTransport second_link(second.join_id, second.connection);
    EXPECT_TRUE(co_await second_link.send(wire::Bytes(33, 0x42)));
    v1::CancelJoin cancel;
    cancel.set_join_id(second.join_id);
    must(second.connection.send(std::move(cancel)), "cancel");
    co_await async::sleep_for(50ms);

    auto session = co_await test::pair_raw(first, share.routes().link_secret);
    must(first.connection.send_to_peer(*session, first.join_id, test::hello_message(2)), "hello");
    auto info = must(co_await first.connection.receive_from_peer(session, first.join_id), "info");
    EXPECT_TRUE(info.has_share_info());
    must(first.connection.send_to_peer(*session, first.join_id, test::access_request(false)), "request");
    auto pending = must(co_await finish(waiting), "wait for request");
    EXPECT_EQ(pending.join_id, first.join_id);
    EXPECT_TRUE(sent_of(server, 1, v1::Envelope::kRejectAccess).empty());
  });
}

}  // namespace
}  // namespace varno::session::sharing
