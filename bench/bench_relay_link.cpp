// Stream throughput through the relay link against plain WebSocket clients that send and receive the same
// bytes through the same test relay on loopback. The ratio shows what the link's framing, pipes and tasks
// cost on top of the WebSocket itself.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdio>
#include <map>
#include <string>

#include "fixtures/relay_ws.h"
#include "transport/relay_link.h"

namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using varno::Bytes;

constexpr std::size_t transfer_bytes = 32 * 1024 * 1024;
constexpr std::size_t piece = 16384;

Bytes ticket() { return Bytes{'b', 'e', 'n', 'c', 'h'}; }

// Runs one coroutine to its end on the io_context.
void run(net::io_context& io, net::awaitable<void> task) {
  bool done = false;
  net::co_spawn(io, std::move(task), [&](std::exception_ptr) { done = true; });
  while (!done) io.run_one();
}

void BM_PlainWebSocketForward(benchmark::State& state) {
  net::io_context io;
  varno::fixture::TestRelay relay(io.get_executor());
  std::unique_ptr<varno::fixture::RawRelayPeer> sender, receiver;
  run(io, [&]() -> net::awaitable<void> {
    std::tie(sender, receiver) = co_await (varno::fixture::RawRelayPeer::connect(relay.port(), ticket()) &&
                                           varno::fixture::RawRelayPeer::connect(relay.port(), ticket()));
    (void)co_await sender->receive();
    (void)co_await receiver->receive();
  }());
  const Bytes message(piece, 0x5a);
  for (auto _ : state) {
    run(io, [&]() -> net::awaitable<void> {
      auto send = [&]() -> net::awaitable<void> {
        for (std::size_t sent = 0; sent < transfer_bytes; sent += piece) (void)co_await sender->send(message);
      };
      auto take = [&]() -> net::awaitable<void> {
        for (std::size_t got = 0; got < transfer_bytes;) {
          auto m = co_await receiver->receive();
          if (!m) co_return;
          got += m->size();
        }
      };
      co_await (send() && take());
    }());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transfer_bytes));
}

void BM_RelayLinkStream(benchmark::State& state) {
  net::io_context io;
  varno::fixture::TestRelay relay(io.get_executor());
  std::unique_ptr<varno::RelayLink> sharer, viewer;
  std::unique_ptr<varno::LinkStream> out, in;
  run(io, [&]() -> net::awaitable<void> {
    auto [s, v] = co_await (varno::RelayLink::connect(relay.url(), ticket(), false) &&
                            varno::RelayLink::connect(relay.url(), ticket(), true));
    sharer = std::move(*s);
    viewer = std::move(*v);
    out = std::move(*co_await sharer->open_stream());
    const Bytes hello(1, 1);
    (void)co_await out->write(hello);
    in = std::move(*co_await viewer->accept_stream());
    Bytes one(1);
    (void)co_await in->read(one);
  }());
  const Bytes data(4 * piece, 0x5a);
  for (auto _ : state) {
    run(io, [&]() -> net::awaitable<void> {
      auto send = [&]() -> net::awaitable<void> {
        for (std::size_t sent = 0; sent < transfer_bytes;) {
          auto n = co_await out->write(data);
          if (!n) co_return;
          sent += *n;
        }
      };
      auto take = [&]() -> net::awaitable<void> {
        Bytes buffer(4 * piece);
        for (std::size_t got = 0; got < transfer_bytes;) {
          auto n = co_await in->read(buffer);
          if (!n || *n == 0) co_return;
          got += *n;
        }
      };
      co_await (send() && take());
    }());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transfer_bytes));
}

BENCHMARK(BM_PlainWebSocketForward)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RelayLinkStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's throughput so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const auto found = run.counters.find("bytes_per_second");
      if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.rates["BM_PlainWebSocketForward/min_time:2.000"];
  const double link = reporter.rates["BM_RelayLinkStream/min_time:2.000"];
  if (plain > 0 && link > 0)
    std::printf("relay link stream / plain WebSocket forward throughput: %.2f (goal at least 0.8)\n", link / plain);
  return 0;
}
