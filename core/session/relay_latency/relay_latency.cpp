#include "session/relay_latency/relay_latency.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <string_view>
#include <utility>

#include "async/clock.h"
#include "async/race.h"
#include "async/task_group.h"
#include "async/within.h"
#include "session/relay_latency/relay_probe.h"
#include "transport/web_socket_url.h"

namespace varno::relay_latency {

namespace net = boost::asio;
using udp = net::ip::udp;
using Clock = std::chrono::steady_clock;

namespace {

// Host and port of "host:port" or "[v6]:port"; the host without brackets.
std::optional<std::pair<std::string, std::string>> split_host_port(std::string_view address) {
  if (address.starts_with('[')) {
    const auto close = address.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(address.substr(1, close - 1)), std::string(address.substr(close + 2))};
  }
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(address.substr(0, colon)), std::string(address.substr(colon + 1))};
}

net::awaitable<std::optional<udp::endpoint>> resolve_first(std::string udp_address) {
  const auto parts = split_host_port(udp_address);
  if (!parts) co_return std::nullopt;
  udp::resolver resolver(co_await net::this_coro::executor);
  auto [ec, results] =
      co_await resolver.async_resolve(parts->first, parts->second, net::as_tuple(net::use_awaitable));
  if (ec || results.empty()) co_return std::nullopt;
  co_return results.begin()->endpoint();
}

// The WebSocket exchange without its time limit: connect, one probe, the matching reply, close.
net::awaitable<std::optional<std::chrono::nanoseconds>> websocket_exchange(std::string wss_url,
                                                                            transport::RelaySettings settings) {
  auto url = transport::parse_web_socket_url(wss_url);
  if (!url) co_return std::nullopt;
  auto socket = co_await transport::WebSocketClient::open(std::move(*url), std::move(settings));
  if (!socket) co_return std::nullopt;
  const std::uint64_t id = random_probe_id();
  const auto start = Clock::now();
  const auto probe = RelayProbe::encode(id);
  if (!co_await (*socket)->write(probe)) co_return std::nullopt;
  std::optional<std::chrono::nanoseconds> round_trip;
  while (!round_trip) {
    auto message = co_await (*socket)->read();
    if (!message) co_return std::nullopt;
    if (message->binary && RelayProbe::decode(message->bytes) == id) round_trip = Clock::now() - start;
  }
  (void)co_await (*socket)->send_close();
  co_return round_trip;
}

}  // namespace

net::awaitable<std::optional<std::chrono::nanoseconds>> probe_udp(std::string udp_address, ProbeSettings options) {
  const auto relay = co_await resolve_first(std::move(udp_address));
  if (!relay) co_return std::nullopt;
  udp::socket socket(co_await net::this_coro::executor);
  boost::system::error_code ec;
  const auto local = relay->address().is_v4() ? udp::endpoint(net::ip::address_v4::any(), 0)
                                              : udp::endpoint(net::ip::address_v6::any(), 0);
  socket.open(local.protocol(), ec);
  if (!ec) socket.bind(local, ec);
  // Connected, the socket sends only to the relay and takes datagrams only from it.
  if (!ec) socket.connect(*relay, ec);
  if (ec) co_return std::nullopt;

  const std::uint64_t base = random_probe_id();
  const auto start = Clock::now();
  UdpReplies replies(base, options.probe_interval);

  auto send_probes = [&]() -> net::awaitable<void> {
    for (std::uint64_t i = 0; i < UdpReplies::probes; ++i) {
      const auto probe = RelayProbe::encode(base + i);
      (void)co_await socket.async_send(net::buffer(probe), net::as_tuple(net::use_awaitable));
      co_await async::sleep_for(options.probe_interval);
    }
    // Done sending; only the receiver or the limit ends the round.
    co_await async::sleep_for(Clock::duration::max() / 2);
  };
  auto receive_replies = [&]() -> net::awaitable<void> {
    std::array<std::uint8_t, 64> buffer;
    while (!replies.complete()) {
      auto [error, n] = co_await socket.async_receive(net::buffer(buffer), net::as_tuple(net::use_awaitable));
      if (error) co_return;
      replies.take(wire::ByteView(buffer.data(), n), Clock::now() - start);
    }
  };
  auto exchange = async::race(receive_replies(), send_probes());
  auto limited = async::within(options.udp_limit, std::move(exchange));
  const auto finished = co_await std::move(limited);
  if (!finished || finished->first != 0) co_return std::nullopt;
  co_return replies.best();
}

net::awaitable<std::optional<std::chrono::nanoseconds>> probe_websocket(std::string wss_url, ProbeSettings options) {
  auto exchange = websocket_exchange(std::move(wss_url), std::move(options.websocket));
  auto limited = async::within(options.websocket_limit, std::move(exchange));
  auto finished = co_await std::move(limited);
  if (!finished) co_return std::nullopt;
  co_return *finished;
}

net::awaitable<void> probe_relay(rendezvous::v1::Relay relay, ReportSender outgoing, ProbeSettings options) {
  const std::string key = LatencyCache::key(relay.relay_id(), relay.udp_address(), relay.wss_url());
  auto milliseconds = options.cache->fresh(key, Clock::now());
  if (!milliseconds) {
    auto round_trip = co_await probe_udp(relay.udp_address(), options);
    if (!round_trip) round_trip = co_await probe_websocket(relay.wss_url(), options);
    if (!round_trip) co_return;
    milliseconds = round_trip_ms(*round_trip);
    options.cache->store(key, Clock::now(), *milliseconds);
  }
  rendezvous::v1::RelayLatency report;
  report.set_relay_id(relay.relay_id());
  report.set_round_trip_ms(*milliseconds);
  outgoing(std::move(report));
}

namespace {

net::awaitable<void> probe_all(std::vector<rendezvous::v1::Relay> relays, ReportSender outgoing,
                               ProbeSettings options) {
  async::TaskGroup probes(co_await net::this_coro::executor);
  for (const auto& relay : relays) probes.spawn(probe_relay(relay, outgoing, options));
  auto ended = probes.wait();
  co_await std::move(ended);
}

}  // namespace

void start(async::TaskGroup& tasks, std::vector<rendezvous::v1::Relay> relays, ReportSender outgoing,
           ProbeSettings options) {
  if (relays.size() < 2) return;
  tasks.spawn(probe_all(std::move(relays), std::move(outgoing), std::move(options)));
}

}  // namespace varno::relay_latency
