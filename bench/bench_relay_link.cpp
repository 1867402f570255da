// Stream throughput through the relay link against plain WebSocket clients that send and receive the same
// bytes through the same test relay on loopback. The ratio shows what the link's framing, queues and tasks
// cost on top of the WebSocket itself. Everything runs on the benchmark's thread, so its CPU time is the cost.
// The two transfers take turns in small rounds, so that the load of a shared machine falls on both alike.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>


#include <cstdio>

#include "cpu_time.h"
#include "fixtures/relay_ws.h"
#include "transport/relay_link.h"

namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using varno::bench::thread_cpu_seconds;
using varno::wire::Bytes;

constexpr std::size_t round_bytes = 4 * 1024 * 1024;
constexpr std::size_t piece = 16384;

Bytes ticket() { return Bytes{'b', 'e', 'n', 'c', 'h'}; }

// Runs one coroutine to its end on the io_context.
void run(net::io_context& io, net::awaitable<void> task) {
  bool done = false;
  net::co_spawn(io, std::move(task), [&](std::exception_ptr) { done = true; });
  while (!done) io.run_one();
}

// Two plain WebSocket clients paired by the relay; each message is one 16 KiB piece.
struct PlainPair {
  std::unique_ptr<varno::fixture::RawRelayPeer> sender, receiver;
  Bytes message = Bytes(piece, 0x5a);

  net::awaitable<void> connect(std::uint16_t port) {
    const Bytes t = ticket();
    std::tie(sender, receiver) = co_await (varno::fixture::RawRelayPeer::connect(port, t) &&
                                           varno::fixture::RawRelayPeer::connect(port, t));
    (void)co_await sender->receive();
    (void)co_await receiver->receive();
  }

  net::awaitable<void> transfer() {
    auto send = [&]() -> net::awaitable<void> {
      for (std::size_t sent = 0; sent < round_bytes; sent += piece) (void)co_await sender->send(message);
    };
    auto take = [&]() -> net::awaitable<void> {
      for (std::size_t got = 0; got < round_bytes;) {
        auto m = co_await receiver->receive();
        if (!m) co_return;
        got += m->size();
      }
    };
    co_await (send() && take());
  }
};

// Two relay links and one stream from the sharer to the viewer, written and read 64 KiB at a time.
struct LinkPair {
  std::unique_ptr<varno::transport::RelayLink> sharer, viewer;
  std::unique_ptr<varno::transport::LinkStream> out, in;
  Bytes data = Bytes(4 * piece, 0x5a);
  Bytes buffer = Bytes(4 * piece);

  net::awaitable<void> connect(std::string url) {
    const Bytes t = ticket();
    auto [s, v] = co_await (varno::transport::RelayLink::connect(url, t, false) &&
                            varno::transport::RelayLink::connect(url, t, true));
    sharer = std::move(*s);
    viewer = std::move(*v);
    out = std::move(*co_await sharer->open_stream());
    const Bytes hello(1, 1);
    (void)co_await out->write(hello);
    in = std::move(*co_await viewer->accept_stream());
    Bytes one(1);
    (void)co_await in->read(one);
  }

  net::awaitable<void> transfer() {
    auto send = [&]() -> net::awaitable<void> {
      for (std::size_t sent = 0; sent < round_bytes;) {
        auto n = co_await out->write(data);
        if (!n) co_return;
        sent += *n;
      }
    };
    auto take = [&]() -> net::awaitable<void> {
      for (std::size_t got = 0; got < round_bytes;) {
        auto n = co_await in->read(buffer);
        if (!n || *n == 0) co_return;
        got += *n;
      }
    };
    co_await (send() && take());
  }
};

double plain_seconds = 0;
double link_seconds = 0;

void BM_RelayLinkAgainstPlainWebSocket(benchmark::State& state) {
  net::io_context io;
  varno::fixture::TestRelay relay(io.get_executor());
  PlainPair plain;
  LinkPair link;
  run(io, plain.connect(relay.port()));
  run(io, link.connect(relay.url()));
  for (auto _ : state) {
    double start = thread_cpu_seconds();
    run(io, plain.transfer());
    const double middle = thread_cpu_seconds();
    run(io, link.transfer());
    const double end = thread_cpu_seconds();
    plain_seconds += middle - start;
    link_seconds += end - middle;
  }
  state.counters["plain_MBps"] = static_cast<double>(state.iterations() * round_bytes) / plain_seconds / 1e6;
  state.counters["link_MBps"] = static_cast<double>(state.iterations() * round_bytes) / link_seconds / 1e6;
}

BENCHMARK(BM_RelayLinkAgainstPlainWebSocket)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (plain_seconds > 0 && link_seconds > 0)
    std::printf("relay link stream / plain WebSocket forward throughput: %.2f (goal at least 0.8)\n",
                plain_seconds / link_seconds);
  return 0;
}
