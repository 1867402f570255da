// QUIC on loopback next to plain TCP: bulk stream throughput of the same bytes, and the datagram rate.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "transport/loopback_udp_socket.h"
#include "transport/quic_endpoint.h"

namespace varno::bench {
namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kTransfer = 32 * 1024 * 1024;
constexpr std::size_t kWrite = 16 * 1024;

double quic_stream_rate = 0;
double tcp_stream_rate = 0;

transport::QuicEndpoint endpoint(net::io_context& io) {
  auto e = transport::QuicEndpoint::create(io.get_executor(), test::loopback_udp_socket());
  if (!e) throw std::runtime_error(e.error().text);
  return std::move(*e);
}

// Runs one task to its end on an io_context whose endpoints keep it busy otherwise.
template <class Task>
void run_task(net::io_context& io, Task task) {
  io.restart();
  net::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
    io.stop();
    if (e) std::rethrow_exception(e);
  });
  io.run();
}

struct QuicPair {
  net::io_context io;
  transport::QuicEndpoint client = endpoint(io);
  transport::QuicEndpoint server = endpoint(io);
  std::unique_ptr<transport::MediaLink> sender, receiver;

  QuicPair() {
    run_task(io, [this]() -> net::awaitable<void> {
      auto connect = client.connect(server.local_address());
      auto accept = server.accept();
      auto [c, s] = co_await (std::move(connect) && std::move(accept));
      if (!c || !s) throw std::runtime_error("no connection");
      sender = std::move(*c);
      receiver = std::move(*s);
    });
  }
};

net::awaitable<void> quic_transfer(transport::MediaLink& sender, transport::MediaLink& receiver) {
  auto send = [&]() -> net::awaitable<void> {
    auto opened = co_await sender.open_stream();
    if (!opened) throw std::runtime_error(opened.error().text);
    const wire::Bytes chunk(kWrite, 0x61);
    for (std::size_t sent = 0; sent < kTransfer;) {
      auto n = co_await (*opened)->write(wire::ByteView(chunk).first(std::min(kWrite, kTransfer - sent)));
      if (!n) throw std::runtime_error(n.error().text);
      sent += *n;
    }
    auto ended = co_await (*opened)->shutdown();
    if (!ended) throw std::runtime_error(ended.error().text);
    std::array<std::uint8_t, 1> end;
    auto last = co_await (*opened)->read(end);  // the receiver's end: everything arrived
    if (!last) throw std::runtime_error(last.error().text);
  };
  auto receive = [&]() -> net::awaitable<void> {
    auto accepted = co_await receiver.accept_stream();
    if (!accepted) throw std::runtime_error(accepted.error().text);
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::size_t total = 0;
    for (;;) {
      auto n = co_await (*accepted)->read(buffer);
      if (!n) throw std::runtime_error(n.error().text);
      if (*n == 0) break;
      total += *n;
    }
    if (total != kTransfer) throw std::runtime_error("short transfer");
    auto ended = co_await (*accepted)->shutdown();
    if (!ended) throw std::runtime_error(ended.error().text);
  };
  auto sending = send();
  auto receiving = receive();
  co_await (std::move(sending) && std::move(receiving));
}

void BM_QuicStream(benchmark::State& state) {
  QuicPair pair;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    run_task(pair.io, quic_transfer(*pair.sender, *pair.receiver));
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTransfer));
  quic_stream_rate = static_cast<double>(state.iterations() * kTransfer) / seconds;
}

void BM_TcpStream(benchmark::State& state) {
  net::io_context io;
  net::ip::tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  net::ip::tcp::socket client(io), server(io);
  client.connect(acceptor.local_endpoint());
  acceptor.accept(server);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    run_task(io, [&]() -> net::awaitable<void> {
      auto send = [&]() -> net::awaitable<void> {
        const wire::Bytes chunk(kWrite, 0x61);
        for (std::size_t sent = 0; sent < kTransfer; sent += kWrite)
          co_await net::async_write(client, net::buffer(chunk), net::use_awaitable);
      };
      auto receive = [&]() -> net::awaitable<void> {
        std::vector<std::uint8_t> buffer(64 * 1024);
        for (std::size_t total = 0; total < kTransfer;)
          total += co_await server.async_read_some(net::buffer(buffer), net::use_awaitable);
      };
      auto sending = send();
      auto receiving = receive();
      co_await (std::move(sending) && std::move(receiving));
    });
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTransfer));
  tcp_stream_rate = static_cast<double>(state.iterations() * kTransfer) / seconds;
}

// Datagrams of video-piece size, sent the way the pacer sends them: while little is queued on the link.
void BM_QuicDatagrams(benchmark::State& state) {
  constexpr int kDatagrams = 20'000;
  QuicPair pair;
  std::int64_t delivered = 0;
  for (auto _ : state) {
    run_task(pair.io, [&]() -> net::awaitable<void> {
      const wire::Bytes piece(std::min<std::size_t>(1100, pair.sender->max_datagram_size()), 0x62);
      // Ends 200 ms after the last datagram went out: what has not arrived by then was dropped.
      auto send = [&]() -> net::awaitable<void> {
        for (int i = 0; i < kDatagrams; ++i) {
          while (pair.sender->queued_datagram_bytes() > 64 * 1024)
            co_await net::post(co_await net::this_coro::executor, net::use_awaitable);
          auto sent = co_await pair.sender->send_datagram(piece);
          if (!sent) throw std::runtime_error(sent.error().text);
        }
        net::steady_timer linger(co_await net::this_coro::executor, std::chrono::milliseconds(200));
        co_await linger.async_wait(net::use_awaitable);
      };
      auto receive = [&]() -> net::awaitable<void> {
        for (int i = 0; i < kDatagrams; ++i) {
          auto got = co_await pair.receiver->receive_datagram();
          if (!got) throw std::runtime_error(got.error().text);
          ++delivered;
        }
      };
      auto sending = send();
      auto receiving = receive();
      co_await (std::move(receiving) || std::move(sending));
    });
  }
  state.SetItemsProcessed(delivered);
  state.counters["delivered"] =
      benchmark::Counter(static_cast<double>(delivered) / static_cast<double>(state.iterations() * kDatagrams));
}

BENCHMARK(BM_QuicStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TcpStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QuicDatagrams)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace varno::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (varno::bench::tcp_stream_rate > 0)
    std::printf("quic stream throughput / tcp stream throughput: %.3f (goal: at least 0.15)\n",
                varno::bench::quic_stream_rate / varno::bench::tcp_stream_rate);
  return 0;
}
