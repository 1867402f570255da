// The viewer's join against a sharer played by the test: what the viewer sends, and how it fails.
#include "session/join/join_share.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol-rendezvous/body.h"
#include "session/sharing/testing/share_flow_test_support.h"

namespace varno::session::inline join {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using fixture::SignalFault;
using fixture::SignalServer;
using test::finish;
using test::identity;
using test::must;
using test::run_with_server;
using test::start;

const std::string secret = "0123456789abcdef0123456789abcdef";

// A sharer driven by hand: registered, and paired with the first viewer that joins.
struct ScriptedSharer {
  SignalConnection connection;
  std::string session_id;
};

net::awaitable<ScriptedSharer> scripted_sharer(SignalServer& server) {
  auto connection = must(co_await SignalConnection::connect(server.url(), identity("sharer-device")), "connect");
  must(connection.send(v1::RegisterShare{}), "register");
  auto registered = must(co_await connection.receive(), "registered");
  co_return ScriptedSharer{std::move(connection), registered.share_registered().session_id()};
}

struct SharerSide {
  std::string join_id;
  std::shared_ptr<secure::SecureSession> session;
};

net::awaitable<SharerSide> pair_with_viewer(ScriptedSharer& sharer) {
  for (;;) {
    auto message = must(co_await sharer.connection.receive(), "requested");
    if (!message.has_join_requested()) continue;
    const std::string join_id = message.join_requested().join_id();
    PeerMessageTransport link(join_id, sharer.connection);
    auto session = co_await pair_as_sharer(link, secret, join_id);
    if (!session) throw std::runtime_error("sharer pairing: " + session.error().text());
    co_return SharerSide{join_id, std::move(*session)};
  }
}

net::awaitable<SessionResult<JoinedShare>> join(SignalServer& server, JoinTarget target) {
  return join_share(server.url(), identity("viewer-device"), test::plain_settings, std::move(target));
}

TEST(JoinShare, TheSharersAnswerDecidesTheJoin) {
  using Answer = std::function<share::v1::ControlMessage()>;
  struct Case {
    const char* name;
    Answer answer;
    std::optional<SessionError> failure;
  };
  const auto info = [](std::uint32_t major) {
    return [major] {
      share::v1::ControlMessage message;
      message.mutable_share_info()->set_protocol_major(major);
      message.mutable_share_info()->set_protocol_minor(4);
      message.mutable_share_info()->set_name("Somchai");
      return message;
    };
  };
  const auto reject = [](std::int32_t reason) {
    return [reason] {
      share::v1::ControlMessage message;
      message.mutable_reject()->set_reason(reason);
      return message;
    };
  };
  const Case cases[] = {
      {"ShareInfo of this major", info(2), std::nullopt},
      {"ShareInfo of major 3", info(3), SessionError::update_required()},
      {"Reject for another major", reject(1), SessionError::update_required()},
      {"Reject for another reason", reject(2), SessionError::protocol("expected ShareInfo")},
      {"another message", [] { return test::hello_message(2); }, SessionError::protocol("expected ShareInfo")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
      auto sharer = co_await scripted_sharer(server);
      auto joining = start(executor,
                           join(server, JoinLink{.session_id = sharer.session_id, .secret = secret}));
      auto paired = co_await pair_with_viewer(sharer);
      auto hello = must(co_await sharer.connection.receive_from_peer(paired.session, paired.join_id), "hello");
      EXPECT_EQ(hello.hello().protocol_major(), 2u);
      EXPECT_EQ(hello.hello().protocol_minor(), 6u);
      EXPECT_EQ(std::vector<std::string>(hello.hello().codecs().begin(), hello.hello().codecs().end()),
                std::vector<std::string>{"h264"});
      EXPECT_EQ(hello.hello().screen_width(), 0u);
      EXPECT_EQ(hello.hello().screen_height(), 0u);
      must(sharer.connection.send_to_peer(*paired.session, paired.join_id, c.answer()), "answer");

      auto joined = co_await finish(joining);
      if (c.failure) {
        VARNO_CO_ASSERT(!joined);
        EXPECT_EQ(joined.error(), *c.failure);
      } else {
        VARNO_CO_ASSERT(joined);
        EXPECT_EQ(joined->join_id, paired.join_id);
        EXPECT_EQ(joined->sharer.name, "Somchai");
        EXPECT_EQ(joined->sharer.device_kind, "");
        EXPECT_EQ(joined->sharer_minor, 4u);
      }
    });
  }
}

TEST(JoinShare, FailsBeforePairingWhenTheServerDoesNotAccept) {
  struct Case {
    const char* name;
    SignalFault fault;
    SessionError failure;
  };
  const Case cases[] = {
      {"another body", {.kind = SignalFault::Kind::wrong_body}, SessionError::protocol("expected JoinAccepted")},
      {"a server error", {.kind = SignalFault::Kind::error, .error_code = 3},
       SessionError::server(ServerErrorCode::Busy)},
      {"the connection drops", {.kind = SignalFault::Kind::drop}, SessionError::disconnected()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      auto sharer = co_await scripted_sharer(server);
      server.fail_next(v1::Envelope::kJoinByLink, c.fault);
      JoinTarget target = JoinLink{.session_id = sharer.session_id, .secret = secret};
      auto joined = co_await join(server, std::move(target));
      VARNO_CO_ASSERT(!joined);
      EXPECT_EQ(joined.error(), c.failure);
    });
  }
}

TEST(JoinShare, ACodeJoinSendsOnlyThePrefix) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    JoinTarget target = JoinCode{.prefix = "1234", .rest = "56789"};
    auto joined = co_await join(server, std::move(target));
    // The fixture knows no such prefix.
    EXPECT_EQ(joined.error(), SessionError::server(ServerErrorCode::NotAvailable));
    const auto sent = test::sent_of(server, 1, v1::Envelope::kJoinByCode);
    VARNO_CO_ASSERT(sent.size() == 1u);
    EXPECT_EQ(sent[0].join_by_code().prefix(), "1234");
    for (const auto& envelope : server.received(1)) EXPECT_EQ(envelope.DebugString().find("56789"), std::string::npos);
  });
}

TEST(JoinShare, AWrongSecretFailsThePairing) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
    auto sharer = co_await scripted_sharer(server);
    auto joining = start(executor,
                         join(server, JoinLink{.session_id = sharer.session_id, .secret = "wrong"}));
    for (;;) {
      auto message = must(co_await sharer.connection.receive(), "requested");
      if (!message.has_join_requested()) continue;
      const std::string join_id = message.join_requested().join_id();
      PeerMessageTransport link(join_id, sharer.connection);
      auto session = co_await pair_as_sharer(link, secret, join_id);
      VARNO_CO_ASSERT(!session);
      EXPECT_EQ(session.error(), secure::SecureError::wrong_secret());
      v1::RejectAccess refusal;
      refusal.set_join_id(join_id);
      must(sharer.connection.send(std::move(refusal)), "refuse");
      break;
    }
    // The sharer refuses the pairing by leaving the join: for the viewer the code did not work.
    auto joined = co_await finish(joining);
    VARNO_CO_ASSERT(!joined);
    EXPECT_EQ(joined.error().kind(), SessionError::Kind::Secure) << joined.error().debug();
  });
}

// The sharer's side fails the pairing's peer link in three ways: each fails the join as a failed pairing, the
// link's own failure named in its text.
TEST(JoinShare, APeerLinkThatFailsDuringPairingFailsThePairing) {
  struct Case {
    const char* name;
    std::function<void(SignalServer&, const std::string&)> fail;
    SessionError failure;
  };
  const Case cases[] = {
      {"the sharer left",
       [](SignalServer& server, const std::string& join_id) {
         v1::Envelope left;
         left.mutable_peer_left()->set_join_id(join_id);
         server.send(2, left);
       },
       SessionError::peer_left()},
      {"the server refused",
       [](SignalServer& server, const std::string&) {
         v1::Envelope refusal;
         refusal.mutable_error()->set_code(3);
         server.send(2, refusal);
       },
       SessionError::server(ServerErrorCode::Busy)},
      {"the connection ended", [](SignalServer& server, const std::string&) { server.drop(2); },
       SessionError::disconnected()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      const auto executor = co_await net::this_coro::executor;
      auto sharer = co_await scripted_sharer(server);
      auto joining = start(executor, join(server, JoinLink{.session_id = sharer.session_id, .secret = secret}));
      // The sharer never answers the pairing: the viewer waits for it until the link fails.
      for (;;) {
        auto message = must(co_await sharer.connection.receive(), "requested");
        if (!message.has_join_requested()) continue;
        c.fail(server, message.join_requested().join_id());
        break;
      }
      auto joined = co_await finish(joining);
      VARNO_CO_ASSERT(!joined);
      EXPECT_EQ(joined.error().kind(), SessionError::Kind::Secure) << joined.error().debug();
      EXPECT_NE(joined.error().debug().find(c.failure.text()), std::string::npos) << joined.error().debug();
    });
  }
}

TEST(JoinShare, AnOwnDeviceJoinPairsWithTheAgreedSecret) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    const auto executor = co_await net::this_coro::executor;
    auto sharer_key = must(own_device::new_key(), "sharer key");
    auto viewer_key = must(own_device::new_key(), "viewer key");
    auto watch = must(co_await SignalConnection::connect(server.url(), identity("sharer-device")), "watch");
    v1::WatchOwnDevices watching;
    watching.set_can_be_asked(true);
    must(watch.send(std::move(watching)), "watch");
    VARNO_CO_ASSERT(co_await test::eventually([&] { return server.received(1).size() == 2; }));

    auto joining = start(executor, join(server, JoinOwnDevice{.device_id = "sharer-device",
                                                              .private_key = viewer_key.private_key,
                                                              .device_key = sharer_key.public_key}));
    std::string ask_id;
    while (ask_id.empty()) {
      auto message = must(co_await watch.receive(), "asked");
      if (message.has_own_device_asked()) ask_id = message.own_device_asked().ask_id();
    }
    ShareAsk ask{.ask_id = ask_id, .private_key = sharer_key.private_key, .device_key = viewer_key.public_key};
    auto share = must(co_await register_share(server.url(), identity("sharer-device"), test::plain_settings,
                                              test::sharer_me(), ask),
                      "register");
    auto waiting = start(executor, share.wait_for_request());
    auto joined = must(co_await finish(joining), "join");
    must(joined.connection.send_to_peer(*joined.session, joined.join_id, test::access_request(true)), "request");
    auto pending = must(co_await finish(waiting), "wait for request");
    EXPECT_EQ(pending.join_id, joined.join_id);
    EXPECT_EQ(pending.route, 1u);
  });
}

TEST(JoinShare, AnOwnDeviceJoinNeedsOwnDeviceShared) {
  struct Case {
    const char* name;
    std::optional<SignalFault> fault;
    SessionError failure;
  };
  const Case cases[] = {
      {"the device is not online", std::nullopt, SessionError::server(ServerErrorCode::NotAvailable)},
      {"another body", SignalFault{.kind = SignalFault::Kind::wrong_body},
       SessionError::protocol("expected OwnDeviceShared")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      if (c.fault) server.fail_next(v1::Envelope::kAskOwnDevice, *c.fault);
      auto key = must(own_device::new_key(), "key");
      JoinTarget target =
          JoinOwnDevice{.device_id = "nobody", .private_key = key.private_key, .device_key = key.public_key};
      auto joined = co_await join(server, std::move(target));
      VARNO_CO_ASSERT(!joined);
      EXPECT_EQ(joined.error(), c.failure);
    });
  }
}

}  // namespace
}  // namespace varno::session::join
