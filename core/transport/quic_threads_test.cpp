#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "transport/loopback_udp_socket.h"
#include "transport/quic_endpoint.h"

namespace varno::transport {
namespace {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

QuicEndpoint make_endpoint(net::io_context& io) {
  auto endpoint = QuicEndpoint::create(io.get_executor(), test::loopback_udp_socket());
  if (!endpoint) throw std::runtime_error(endpoint.error().text);
  return std::move(*endpoint);
}

net::awaitable<void> echo(std::unique_ptr<LinkStream> stream) {
  std::array<std::uint8_t, 8192> buffer;
  for (;;) {
    auto n = co_await stream->read(buffer);
    if (!n || *n == 0) break;
    for (wire::ByteView rest(buffer.data(), *n); !rest.empty();) {
      auto written = co_await stream->write(rest);
      if (!written) co_return;
      rest = rest.subspan(*written);
    }
  }
  (void)co_await stream->shutdown();
}

net::awaitable<bool> ask(MediaLink& link, std::uint8_t fill) {
  auto stream = co_await link.open_stream();
  if (!stream) co_return false;
  const wire::Bytes sent(100'000, fill);
  for (wire::ByteView rest(sent); !rest.empty();) {
    auto n = co_await (*stream)->write(rest);
    if (!n) co_return false;
    rest = rest.subspan(*n);
  }
  const auto ended = co_await (*stream)->shutdown();
  if (!ended) co_return false;
  wire::Bytes received;
  std::array<std::uint8_t, 8192> buffer;
  for (;;) {
    auto n = co_await (*stream)->read(buffer);
    if (!n) co_return false;
    if (*n == 0) break;
    received.insert(received.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
  }
  co_return received == sent;
}

// Tasks on a multi-threaded runtime share one connection: four streams and datagrams at once, while other
// threads read the link's sizes and send zero bytes from the endpoint's socket.
TEST(QuicEndpointThreads, OneConnectionServesTasksOnManyThreads) {
  net::io_context io;
  auto work = net::make_work_guard(io);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { io.run(); });
  std::atomic<bool> stop{false};

  std::promise<bool> result;
  net::co_spawn(
      io,
      [&]() -> net::awaitable<bool> {
        auto client = make_endpoint(io);
        auto server = make_endpoint(io);
        auto connect = client.connect(server.local_address());
        auto accept = server.accept();
        auto [c, s] = co_await (std::move(connect) && std::move(accept));
        if (!c || !s) co_return false;
        std::shared_ptr<MediaLink> server_link = std::move(*s);
        std::shared_ptr<MediaLink> client_link = std::move(*c);

        net::co_spawn(
            io,
            [server_link]() -> net::awaitable<void> {
              for (;;) {
                auto stream = co_await server_link->accept_stream();
                if (!stream) co_return;
                auto executor = co_await net::this_coro::executor;
                net::co_spawn(executor, echo(std::move(*stream)), net::detached);
              }
            },
            net::detached);

        std::thread poker([&, client_link] {
          while (!stop) {
            (void)client_link->max_datagram_size();
            (void)client_link->queued_datagram_bytes();
            (void)client.udp_send_to(server.local_address());
          }
        });
        auto datagrams = [&]() -> net::awaitable<bool> {
          for (int i = 0; i < 200; ++i) {
            const auto sent = co_await client_link->send_datagram(wire::Bytes(500, 3));
            if (!sent) co_return false;
          }
          auto got = co_await server_link->receive_datagram();
          co_return got.has_value();
        };
        auto ex = co_await net::this_coro::executor;
        auto a = net::co_spawn(ex, ask(*client_link, 1), net::use_awaitable);
        auto b = net::co_spawn(ex, ask(*client_link, 2), net::use_awaitable);
        auto d = net::co_spawn(ex, ask(*client_link, 3), net::use_awaitable);
        auto e = net::co_spawn(ex, ask(*client_link, 4), net::use_awaitable);
        auto f = net::co_spawn(ex, datagrams(), net::use_awaitable);
        auto [ra, rb, rd, re, rf] =
            co_await (std::move(a) && std::move(b) && std::move(d) && std::move(e) && std::move(f));
        stop = true;
        poker.join();
        co_return ra&& rb&& rd&& re&& rf;
      },
      [&](std::exception_ptr error, bool ok) {
        if (error)
          result.set_exception(error);
        else
          result.set_value(ok);
      });
  EXPECT_TRUE(result.get_future().get());
  work.reset();
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace varno::transport
