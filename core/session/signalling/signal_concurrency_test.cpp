// The signalling connection on a runtime of several threads: reporting tasks send notices from other threads
// while the flow sends requests and receives answers.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "fixtures/signal_server.h"
#include "session/signalling/signal_connection.h"
#include "session/signalling/testing/signal_test_support.h"

namespace varno::session::inline signalling {
namespace {

namespace net = boost::asio;

TEST(SignalConcurrency, NoticesFromOtherThreadsAndRequestsAllArrive) {
  constexpr int reporters = 4;
  constexpr int notices_each = 50;
  constexpr int requests = 20;
  net::thread_pool pool(3);
  fixture::SignalServer server(pool.get_executor());

  auto done = net::co_spawn(
      pool,
      [&]() -> net::awaitable<bool> {
        auto connection = co_await SignalConnection::connect(server.url(), test::identity());
        if (!connection) co_return false;
        std::vector<std::thread> threads;
        for (int t = 0; t < reporters; ++t) {
          threads.emplace_back([sender = connection->sender()] {
            for (int i = 0; i < notices_each; ++i) {
              v1::RelayLatency latency;
              latency.set_relay_id("relay");
              latency.set_round_trip_ms(static_cast<std::uint32_t>(i + 1));
              EXPECT_TRUE(sender.send_notice(latency));
            }
          });
        }
        bool answered = true;
        for (int i = 0; i < requests; ++i) {
          answered = answered && connection->send(v1::RegisterShare{}).has_value();
          auto reply = co_await connection->receive();
          answered = answered && reply && reply->has_share_registered();
        }
        for (auto& thread : threads) thread.join();
        co_return answered;
      },
      net::use_future);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(done.get());

  // Requests keep their order and numbers whatever the notices between them.
  std::vector<v1::Envelope> received;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (received.size() < 1 + requests + reporters * notices_each && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    received = server.received(1);
  }
  ASSERT_EQ(received.size(), 1u + requests + reporters * notices_each);
  std::uint64_t expected_id = 1;
  for (const auto& envelope : received) {
    if (envelope.has_relay_latency()) {
      EXPECT_EQ(envelope.request_id(), 0u);
    } else {
      EXPECT_EQ(envelope.request_id(), expected_id++);
    }
  }
  EXPECT_EQ(expected_id, 2u + requests);
  pool.stop();
  pool.join();
}

}  // namespace
}  // namespace varno::session::signalling
