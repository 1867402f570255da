#include "session/relay_latency/relay_latency.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>

#include "fixtures/relay_ws.h"
#include "relay_udp.h"

namespace varno::relay_latency {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using rendezvous::v1::Relay;
using rendezvous::v1::RelayLatency;

// A relay as the server lists it, at the test's UDP port and WebSocket URL.
Relay relay_at(std::string id, std::string udp_address, std::string wss_url) {
  Relay relay;
  relay.set_relay_id(std::move(id));
  relay.set_udp_address(std::move(udp_address));
  relay.set_wss_url(std::move(wss_url));
  return relay;
}

// Each test has its own cache, so that one test's measurements never answer another's.
struct Probing {
  LatencyCache cache;
  ProbeSettings options;
  std::vector<RelayLatency> reports;

  Probing() { options.cache = &cache; }

  ReportSender sender() {
    return [this](RelayLatency report) { reports.push_back(std::move(report)); };
  }

  // Runs the task to its end on the context; the test relay's own work goes on around it.
  template <class T>
  T run(net::io_context& io, net::awaitable<T> task) {
    std::optional<T> result;
    net::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
      if (e) std::rethrow_exception(e);
      result = std::move(value);
    });
    run_until(io, [&] { return result.has_value(); });
    return std::move(*result);
  }
  void run(net::io_context& io, net::awaitable<void> task) {
    bool done = false;
    net::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
      if (e) std::rethrow_exception(e);
      done = true;
    });
    run_until(io, [&] { return done; });
  }

  template <class Done>
  static void run_until(net::io_context& io, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the probe never finished");
      io.run_one_for(100ms);
    }
  }
};

TEST(ProbeUdp, TheBestRoundTripOfThreeProbesEachLessItsSendTime) {
  // Each reply leaves the relay this long after its probe arrived; the middle one is the best. The probes go
  // 500 ms apart: counted from the first probe, the middle reply would take 550 ms, and the others take a second.
  // The bound leaves a slow, busy machine 450 ms for its own delays.
  fixture::RelayUdp relay({.probe_delays = {1000ms, 50ms, 1000ms}});
  net::io_context io;
  Probing p;
  p.options.probe_interval = 500ms;
  p.options.udp_limit = 20s;
  const auto round_trip = p.run(io, probe_udp(relay.address(), p.options));
  ASSERT_TRUE(round_trip.has_value());
  EXPECT_GE(*round_trip, 50ms);
  EXPECT_LT(*round_trip, 500ms);
  EXPECT_EQ(relay.probes(), 3);
}

// A relay's UDP port on the IPv6 loopback that answers every probe at once and notes where it came from.
net::awaitable<void> answer_probes_v6(net::ip::udp::socket& socket, net::ip::udp::endpoint& prober) {
  std::array<std::uint8_t, 64> buffer;
  for (;;) {
    const auto n = co_await socket.async_receive_from(net::buffer(buffer), prober, net::use_awaitable);
    buffer[0] = 4;
    co_await socket.async_send_to(net::buffer(buffer.data(), n), prober, net::use_awaitable);
  }
}

TEST(ProbeUdp, AnIpv6RelayIsProbedFromAnIpv6Socket) {
  net::io_context io;
  net::ip::udp::socket relay(io, net::ip::udp::endpoint(net::ip::address_v6::loopback(), 0));
  net::ip::udp::endpoint prober;
  net::co_spawn(io, answer_probes_v6(relay, prober), net::detached);
  Probing p;
  const auto address = "[::1]:" + std::to_string(relay.local_endpoint().port());
  EXPECT_TRUE(p.run(io, probe_udp(address, p.options)).has_value());
  EXPECT_TRUE(prober.address().is_v6());
}

TEST(ProbeUdp, GivesNothingWhenAReplyMissesTheLimit) {
  struct Case {
    const char* name;
    fixture::RelayUdpOptions relay;
  };
  // The probes go out at once and the limit is long, so that a busy machine still sends all three within it.
  for (const auto& c : {Case{"silent relay", {.answer_probes = false}},
                        Case{"third reply too late", {.probe_delays = {0ms, 0ms, 60s}}}}) {
    SCOPED_TRACE(c.name);
    fixture::RelayUdp relay(c.relay);
    net::io_context io;
    Probing p;
    p.options.probe_interval = 1ms;
    p.options.udp_limit = 2s;
    EXPECT_FALSE(p.run(io, probe_udp(relay.address(), p.options)).has_value());
    EXPECT_EQ(relay.probes(), 3);  // never more than three, however long it waits
  }
}

TEST(ProbeUdp, AnAddressThatDoesNotResolveGivesNothing) {
  for (const char* address : {"127.0.0.1", "127.0.0.1:no-such-service", "[::1"}) {
    SCOPED_TRACE(address);
    net::io_context io;
    Probing p;
    EXPECT_FALSE(p.run(io, probe_udp(address, p.options)).has_value());
  }
}

TEST(ProbeWebsocket, MeasuresFromTheReplyToItsOwnProbe) {
  net::io_context io;
  fixture::TestRelay relay(io.get_executor());
  relay.set_faults({.probe_noise = true});
  Probing p;
  const auto round_trip = p.run(io, probe_websocket(relay.url(), p.options));
  ASSERT_TRUE(round_trip.has_value());
  EXPECT_LT(*round_trip, 1s);
  EXPECT_EQ(relay.probes(), 1);
}

TEST(ProbeWebsocket, OverTlsWithTheTrustedAuthority) {
  net::io_context io;
  fixture::TestRelay relay(io.get_executor(), {.tls = true});
  Probing p;
  p.options.websocket.extra_trust_anchors_pem = relay.ca_pem();
  // A TLS handshake of a sanitized build on a busy machine can outlast the probe's usual limit.
  p.options.websocket_limit = 20s;
  EXPECT_TRUE(p.run(io, probe_websocket(relay.url(), p.options)).has_value());
}

TEST(ProbeWebsocket, GivesNothingOnASilentRelay) {
  net::io_context io;
  fixture::TestRelay relay(io.get_executor());
  relay.set_faults({.answer_probes = false});
  Probing p;
  p.options.websocket_limit = 300ms;
  EXPECT_FALSE(p.run(io, probe_websocket(relay.url(), p.options)).has_value());
  io.restart();
  // Plain ws:// beyond this machine would carry the probe in the clear, and is refused like any bad URL.
  for (const char* url : {"ws://192.0.2.1:1/", "http://127.0.0.1/", "not a url"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(p.run(io, probe_websocket(url, p.options)).has_value());
  }
}

TEST(ProbeRelay, ReportsTheUdpRoundTripAndCachesIt) {
  fixture::RelayUdp udp({.probe_delays = {20ms, 20ms, 20ms}});
  net::io_context io;
  fixture::TestRelay ws(io.get_executor());
  Probing p;
  p.options.udp_limit = 20s;
  const Relay relay = relay_at("eu-1", udp.address(), ws.url());
  p.run(io, probe_relay(relay, p.sender(), p.options));
  ASSERT_EQ(p.reports.size(), 1u);
  EXPECT_EQ(p.reports[0].relay_id(), "eu-1");
  EXPECT_GE(p.reports[0].round_trip_ms(), 20u);  // the relay's own delay: measured over UDP
  EXPECT_EQ(ws.probes(), 0);
  const auto key = LatencyCache::key("eu-1", udp.address(), ws.url());
  EXPECT_EQ(p.cache.fresh(key, LatencyCache::Clock::now()), p.reports[0].round_trip_ms());

  // Measured moments ago: the next connection reports the same value without a probe.
  io.restart();
  p.run(io, probe_relay(relay, p.sender(), p.options));
  ASSERT_EQ(p.reports.size(), 2u);
  EXPECT_EQ(p.reports[1].round_trip_ms(), p.reports[0].round_trip_ms());
  EXPECT_EQ(udp.probes(), 3);
}

TEST(ProbeRelay, FallsBackToTheWebsocketWhenUdpIsSilent) {
  fixture::RelayUdp udp({.answer_probes = false});
  net::io_context io;
  fixture::TestRelay ws(io.get_executor());
  Probing p;
  p.options.probe_interval = 1ms;
  p.options.udp_limit = 2s;
  p.run(io, probe_relay(relay_at("eu-1", udp.address(), ws.url()), p.sender(), p.options));
  ASSERT_EQ(p.reports.size(), 1u);
  EXPECT_GE(p.reports[0].round_trip_ms(), 1u);
  EXPECT_EQ(udp.probes(), 3);
  EXPECT_EQ(ws.probes(), 1);
}

TEST(ProbeRelay, ARelaySilentBothWaysIsNeitherReportedNorCached) {
  fixture::RelayUdp udp({.answer_probes = false});
  net::io_context io;
  fixture::TestRelay ws(io.get_executor());
  ws.set_faults({.answer_probes = false});
  Probing p;
  p.options.udp_limit = 300ms;
  p.options.websocket_limit = 2s;
  p.run(io, probe_relay(relay_at("eu-1", udp.address(), ws.url()), p.sender(), p.options));
  EXPECT_TRUE(p.reports.empty());
  EXPECT_FALSE(p.cache.fresh(LatencyCache::key("eu-1", udp.address(), ws.url()), LatencyCache::Clock::now()));
  EXPECT_EQ(ws.probes(), 1);
}

TEST(Start, ProbesEveryRelayAtOnceOnlyWhenThereAreAtLeastTwo) {
  for (const int count : {0, 1, 2, 12}) {
    SCOPED_TRACE(count);
    std::vector<std::unique_ptr<fixture::RelayUdp>> relays;
    std::vector<Relay> listed;
    for (int i = 0; i < count; ++i) {
      // Every relay answers each probe after 200 ms: probed one after another they would take far longer.
      relays.push_back(std::make_unique<fixture::RelayUdp>(
          fixture::RelayUdpOptions{.probe_delays = {200ms, 200ms, 200ms}}));
      listed.push_back(relay_at("r" + std::to_string(i), relays.back()->address(), "wss://relay.invalid/"));
    }
    net::io_context io;
    Probing p;
    p.options.udp_limit = 20s;
    const auto started = std::chrono::steady_clock::now();
    async::TaskGroup tasks(io.get_executor());
    start(tasks, listed, p.sender(), p.options);
    io.run_for(60s);  // returns once the task has ended
    const auto took = std::chrono::steady_clock::now() - started;
    const std::size_t reported = count >= 2 ? count : 0;
    EXPECT_EQ(p.reports.size(), reported);
    for (const auto& relay : relays) EXPECT_EQ(relay->probes(), count >= 2 ? 3 : 0);
    // One after another, 12 relays would take at least 4.8 s.
    EXPECT_LT(took, 4s);
  }
}

}  // namespace
}  // namespace varno::relay_latency
