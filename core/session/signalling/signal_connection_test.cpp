#include "session/signalling/signal_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "protocol-rendezvous/body.h"
#include "relay_udp.h"
#include "session/signalling/testing/signal_test_support.h"

namespace varno::session::inline signalling {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using fixture::SignalFault;
using fixture::SignalServer;
using test::eventually;
using test::identity;
using test::run_with_server;

std::uint64_t request_id_of(const SignalServer& server, int client, std::size_t index) {
  const auto received = server.received(client);
  return index < received.size() ? received[index].request_id() : 0;
}

TEST(SignalConnection, HelloCarriesTheIdentityAndRequestsCountOn) {
  SignalServer::Options options;
  options.server_time_ms = 1'700'000'000'000;
  v1::Relay relay;
  relay.set_relay_id("relay-1");
  relay.set_wss_url("wss://relay.example/");
  options.relays = {relay};
  run_with_server(options, [](SignalServer& server) -> net::awaitable<void> {
    auto connection = co_await SignalConnection::connect(server.url(), identity());
    if (!connection) {
      ADD_FAILURE() << connection.error();
      co_return;
    }
    EXPECT_EQ(connection->server_time_ms(), 1'700'000'000'000);
    EXPECT_EQ(connection->relays().size(), 1u);
    if (!connection->relays().empty()) EXPECT_EQ(connection->relays()[0].relay_id(), "relay-1");

    const auto hello = server.received(1).at(0);
    EXPECT_EQ(hello.request_id(), 1u);
    EXPECT_TRUE(hello.has_hello());
    EXPECT_EQ(hello.hello().protocol_major(), 1u);
    EXPECT_EQ(hello.hello().protocol_minor(), 4u);
    EXPECT_EQ(hello.hello().app_version(), "1.2.3");
    EXPECT_EQ(hello.hello().platform(), "linux");
    EXPECT_EQ(hello.hello().access_token(), "token-abc");
    EXPECT_EQ(hello.hello().install_id(), "install-1");
    EXPECT_TRUE(hello.hello().new_install());
    EXPECT_EQ(hello.hello().install_source(), "store");

    EXPECT_TRUE(connection->send(v1::RegisterShare{}));
    auto registered = co_await connection->receive();
    EXPECT_TRUE(registered && registered->has_share_registered());
    // A notice from a reporting task takes no number and does not move the counter.
    v1::RelayLatency latency;
    latency.set_relay_id("relay-1");
    latency.set_round_trip_ms(12);
    EXPECT_TRUE(connection->sender().send_notice(latency));
    EXPECT_TRUE(connection->send(v1::RequestBackupCode{}));
    auto issued = co_await connection->receive();
    EXPECT_TRUE(issued && issued->has_backup_code_issued());

    EXPECT_TRUE(co_await eventually([&] { return server.received(1).size() == 4; }));
    EXPECT_EQ(request_id_of(server, 1, 1), 2u);
    EXPECT_EQ(request_id_of(server, 1, 2), 0u);
    EXPECT_TRUE(server.received(1).at(2).has_relay_latency());
    EXPECT_EQ(request_id_of(server, 1, 3), 3u);
  });
}

TEST(SignalConnection, ConnectFailsOnAnythingButHelloOk) {
  struct Case {
    const char* name;
    SignalFault fault;
    SessionError expected;
  };
  const auto cases = std::to_array<Case>({
      {"busy", {.kind = SignalFault::Kind::error, .error_code = 3}, SessionError::server(ServerErrorCode::Busy)},
      {"server update required", {.kind = SignalFault::Kind::error, .error_code = 7},
       SessionError::server(ServerErrorCode::UpdateRequired)},
      {"unknown code 12", {.kind = SignalFault::Kind::error, .error_code = 12},
       SessionError::server(ServerErrorCode::Unspecified)},
      {"negative code", {.kind = SignalFault::Kind::error, .error_code = -1},
       SessionError::server(ServerErrorCode::Unspecified)},
      {"garbage", {.kind = SignalFault::Kind::garbage}, SessionError::protocol("invalid server message")},
      {"wrong body", {.kind = SignalFault::Kind::wrong_body}, SessionError::protocol("expected HelloOk")},
      {"close frame", {.kind = SignalFault::Kind::close}, SessionError::disconnected()},
      {"dropped", {.kind = SignalFault::Kind::drop}, SessionError::disconnected()},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      server.fail_next(v1::Envelope::kHello, c.fault);
      auto connection = co_await SignalConnection::connect(server.url(), identity());
      if (connection) {
        ADD_FAILURE() << "connected";
        co_return;
      }
      EXPECT_EQ(connection.error(), c.expected) << connection.error();
    });
  }
}

TEST(SignalConnection, UrlsThatMayNotCarryTheTokenFailBeforeAnyTraffic) {
  for (const char* url : {"http://127.0.0.1:1/", "ws://192.0.2.1:9/", "ws://example.com/", "127.0.0.1:80"}) {
    SCOPED_TRACE(url);
    run_with_server([&](SignalServer& server) -> net::awaitable<void> {
      auto connection = co_await SignalConnection::connect(url, identity());
      EXPECT_FALSE(connection);
      if (!connection) {
        EXPECT_EQ(connection.error().kind(), SessionError::Kind::Io) << connection.error();
        EXPECT_EQ(connection.error().io_error()->kind, wire::IoErrorKind::Other);
      }
      EXPECT_EQ(server.clients(), 0);
    });
  }
}

TEST(SignalConnection, ReceiveTakesWhatArrivedThenReportsTheEnd) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto connection = co_await SignalConnection::connect(server.url(), identity());
    if (!connection) {
      ADD_FAILURE() << connection.error();
      co_return;
    }
    v1::JoinRequested first;
    first.set_join_id("a");
    v1::PeerLeft second;
    second.set_join_id("b");
    server.send(1, rendezvous::with_body(first));
    // Skipped: a text message, an Envelope without body and one whose body this client does not know.
    server.send_text(1, "hello");
    server.send_raw(1, wire::Bytes{0x08, 0x05});
    server.send_raw(1, wire::Bytes{0x9a, 0x06, 0x02, 0x08, 0x01});
    server.send(1, rendezvous::with_body(second));
    server.close(1);

    auto one = co_await connection->receive();
    EXPECT_TRUE(one && one->has_join_requested() && one->join_requested().join_id() == "a");
    auto two = co_await connection->receive();
    EXPECT_TRUE(two && two->has_peer_left() && two->peer_left().join_id() == "b");
    auto end = co_await connection->receive();
    EXPECT_EQ(end, std::unexpected(SessionError::disconnected()));

    const auto sent_before = server.received(1).size();
    EXPECT_EQ(connection->send(v1::StopShare{}), std::unexpected(SessionError::disconnected()));
    EXPECT_EQ(connection->sender().send_notice(v1::SessionActive{}),
              std::unexpected(SessionError::disconnected()));
    EXPECT_EQ(server.received(1).size(), sent_before);
  });
}

TEST(SignalConnection, ServerErrorsAndGarbageReachTheReceiver) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto connection = co_await SignalConnection::connect(server.url(), identity());
    if (!connection) {
      ADD_FAILURE() << connection.error();
      co_return;
    }
    server.fail_next(v1::Envelope::kRegisterShare, {.kind = SignalFault::Kind::error, .error_code = 3});
    EXPECT_TRUE(connection->send(v1::RegisterShare{}));
    EXPECT_EQ(co_await connection->receive(), std::unexpected(SessionError::server(ServerErrorCode::Busy)));

    server.fail_next(v1::Envelope::kRegisterShare, {.kind = SignalFault::Kind::garbage});
    EXPECT_TRUE(connection->send(v1::RegisterShare{}));
    EXPECT_EQ(co_await connection->receive(), std::unexpected(SessionError::protocol("invalid server message")));

    // Neither ends the connection.
    EXPECT_TRUE(connection->send(v1::RegisterShare{}));
    auto registered = co_await connection->receive();
    EXPECT_TRUE(registered && registered->has_share_registered());
  });
}

TEST(SignalConnection, ClosesWithACloseFrameOnceEverySenderIsGone) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    std::optional<SignalSender> sender;
    {
      auto connection = co_await SignalConnection::connect(server.url(), identity());
      if (!connection) {
        ADD_FAILURE() << connection.error();
        co_return;
      }
      sender = connection->sender();
    }
    // The reporting task's sender keeps the socket task going: its notice still arrives.
    EXPECT_TRUE(sender->send_notice(v1::SessionActive{}));
    EXPECT_TRUE(co_await eventually([&] { return server.received(1).size() == 2; }));
    EXPECT_FALSE(server.close_state(1).closed);

    sender.reset();
    EXPECT_TRUE(co_await eventually([&] { return server.close_state(1).closed; }));
    EXPECT_TRUE(server.close_state(1).close_frame);
    EXPECT_FALSE(server.close_state(1).close_had_code);
  });
}

TEST(SignalConnection, ServerMessageForADroppedReceiverEndsTheConnection) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    std::optional<SignalSender> sender;
    {
      auto connection = co_await SignalConnection::connect(server.url(), identity());
      if (!connection) {
        ADD_FAILURE() << connection.error();
        co_return;
      }
      sender = connection->sender();
    }
    server.send(1, rendezvous::with_body(v1::PeerLeft{}));
    EXPECT_TRUE(co_await eventually([&] { return server.close_state(1).closed; }));
    EXPECT_FALSE(server.close_state(1).close_frame);
    // The task closes its queues just after the socket.
    EXPECT_TRUE(co_await eventually([&] { return !sender->send_notice(v1::SessionActive{}); }));
    EXPECT_EQ(sender->send_notice(v1::SessionActive{}), std::unexpected(SessionError::disconnected()));
  });
}

TEST(SignalConnection, PingsEveryPeriodWithoutOtherTraffic) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    SignalSettings settings;
    settings.ping_period = 40ms;
    const auto started = std::chrono::steady_clock::now();
    auto connection = co_await SignalConnection::connect(server.url(), identity(), settings);
    if (!connection) {
      ADD_FAILURE() << connection.error();
      co_return;
    }
    EXPECT_TRUE(co_await eventually([&] { return server.pings(1) >= 3; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3 * 40ms);
  });
}

TEST(SignalConnection, WssChecksTheCertificateAndTheHostName) {
  struct Case {
    const char* name;
    std::string certificate_host;
    bool trust_test_authority;
    bool connects;
  };
  for (const auto& c : std::to_array<Case>({{"trusted", "localhost", true, true},
                                           {"host name mismatch", "elsewhere.test", true, false},
                                           {"unknown authority", "localhost", false, false}})) {
    SCOPED_TRACE(c.name);
    SignalServer::Options options;
    options.tls = true;
    options.certificate_host = c.certificate_host;
    run_with_server(options, [&](SignalServer& server) -> net::awaitable<void> {
      SignalSettings settings;
      if (c.trust_test_authority) settings.extra_trust_anchors_pem = server.ca_pem();
      auto connection = co_await SignalConnection::connect(server.url(), identity(), settings);
      EXPECT_EQ(connection.has_value(), c.connects);
      if (!connection) {
        EXPECT_EQ(connection.error().kind(), SessionError::Kind::Io) << connection.error();
      }
    });
  }
}

TEST(SignalConnection, ReportsTheLatencyOfEachListedRelay) {
  fixture::RelayUdp first_relay;
  fixture::RelayUdp second_relay;
  SignalServer::Options options;
  for (const auto* relay : {&first_relay, &second_relay}) {
    v1::Relay listed;
    listed.set_relay_id(relay == &first_relay ? "relay-a" : "relay-b");
    listed.set_udp_address(relay->address());
    listed.set_wss_url("wss://127.0.0.1:1/");
    options.relays.push_back(listed);
  }
  run_with_server(options, [](SignalServer& server) -> net::awaitable<void> {
    relay_latency::LatencyCache cache;
    SignalSettings settings;
    settings.relay_probe.cache = &cache;
    auto connection = co_await SignalConnection::connect(server.url(), identity(), settings);
    EXPECT_TRUE(connection);
    EXPECT_TRUE(co_await eventually([&] { return server.received_of(v1::Envelope::kRelayLatency).size() == 2; }));
    std::vector<std::string> reported;
    for (const auto& notice : server.received_of(v1::Envelope::kRelayLatency)) {
      EXPECT_EQ(notice.request_id(), 0u);
      reported.push_back(notice.relay_latency().relay_id());
    }
    std::ranges::sort(reported);
    EXPECT_EQ(reported, (std::vector<std::string>{"relay-a", "relay-b"}));
  });
}

}  // namespace
}  // namespace varno::session::signalling
