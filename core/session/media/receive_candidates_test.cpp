// The wait for the other side's Candidates, fed by the test signalling server.
#include "session/media/receive_candidates.h"

#include <gtest/gtest.h>

#include "session/media/testing/media_test_support.h"

namespace varno::session::media {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using fixture::SignalServer;
using test::identity;
using test::must;
using test::run_with_server;

v1::Envelope candidates_of(std::string join_id, std::string address) {
  v1::Candidates candidates;
  candidates.set_join_id(std::move(join_id));
  candidates.add_addresses(std::move(address));
  return rendezvous::with_body(std::move(candidates));
}

TEST(ReceiveCandidates, TakesTheJoinsCandidatesAndDropsEverythingElse) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto signal = must(co_await SignalConnection::connect(server.url(), identity()), "connect");
    v1::PeerLeft left;
    left.set_join_id("join-1");
    server.send(1, rendezvous::with_body(std::move(left)));
    server.send(1, candidates_of("join-2", "10.0.0.2:2000"));
    server.send(1, candidates_of("join-1", "10.0.0.1:1000"));
    auto received = co_await receive_candidates(signal, "join-1", 1s);
    EXPECT_TRUE(received && *received && (*received)->addresses(0) == "10.0.0.1:1000")
        << "Candidates of another join are no answer";
  });
}

TEST(ReceiveCandidates, GivesNothingWhenNoneCameInTime) {
  run_with_server([](SignalServer& server) -> net::awaitable<void> {
    auto signal = must(co_await SignalConnection::connect(server.url(), identity()), "connect");
    server.send(1, candidates_of("join-2", "10.0.0.2:2000"));
    const auto start = std::chrono::steady_clock::now();
    auto received = co_await receive_candidates(signal, "join-1", 150ms);
    EXPECT_TRUE(received && !*received);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  });
}

net::awaitable<void> expect_failure(SignalServer& server, std::function<void(SignalServer&)> act, SessionError error) {
  auto signal = must(co_await SignalConnection::connect(server.url(), identity()), "connect");
  act(server);
  auto received = co_await receive_candidates(signal, "join-1", 1s);
  EXPECT_EQ(received, std::unexpected(error));
}

TEST(ReceiveCandidates, FailsAsTheConnectionFails) {
  struct Case {
    const char* name;
    std::function<void(SignalServer&)> act;
    SessionError error;
  };
  v1::Error busy;
  busy.set_code(3);
  const Case cases[] = {
      {"server Error", [busy](SignalServer& s) { s.send(1, rendezvous::with_body(busy)); },
       SessionError::server(ServerErrorCode::Busy)},
      {"broken message", [](SignalServer& s) { s.send_raw(1, wire::Bytes{0x0a, 0x05, 0x01}); },
       SessionError::protocol("invalid server message")},
      {"server gone", [](SignalServer& s) { s.close(1); }, SessionError::disconnected()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_with_server([c](SignalServer& server) { return expect_failure(server, c.act, c.error); });
  }
}

}  // namespace
}  // namespace varno::session::media
