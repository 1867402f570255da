// Stop signals raised from other threads than the ones their waiters run on.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "session/stop_signal.h"

namespace varno::session {
namespace {

namespace net = boost::asio;

// Every waiter looks at the flag through its wait, so none can sleep through a raise that comes between its
// own look and its wait; each round must end with every waiter done.
TEST(StopSignalThreads, NoWaiterMissesARaiseFromAnotherThread) {
  constexpr int rounds = 200;
  constexpr int waiters = 4;
  net::thread_pool pool(3);
  for (int round = 0; round < rounds; ++round) {
    auto signal = std::make_shared<StopSignal>();
    auto done = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < waiters; ++i) {
      net::co_spawn(
          pool,
          [signal, done]() -> net::awaitable<void> {
            while (!co_await signal->wait([&] { return signal->is_raised(); })) {
            }
            ++*done;
          },
          net::detached);
    }
    std::thread raiser([signal] { signal->raise(); });
    raiser.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (done->load() < waiters && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(done->load(), waiters) << "round " << round;
  }
  pool.join();
}

TEST(StopSignalThreads, UpdateOrdersFromManyThreadsKeepOneOfThem) {
  StopSignal signal;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&signal, i] {
      for (int n = 0; n < 100; ++n) signal.order_update("1." + std::to_string(i) + "." + std::to_string(n));
    });
  }
  for (auto& t : threads) t.join();
  const auto order = signal.update_order();
  ASSERT_TRUE(order.has_value());
  EXPECT_TRUE(order->ends_with(".99")) << *order;
}

}  // namespace
}  // namespace varno::session
