// Update orders given and closed from other threads than the ones their takers run on, and offers made at once.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "session/control/update_offer.h"
#include "session/control/update_orders.h"

namespace varno::session::inline control {
namespace {

namespace net = boost::asio;

// A taker looks at the orders through its wait, so it cannot sleep through a close that comes between its own
// look and its wait; each round must end with the taker done.
TEST(UpdateOrdersThreads, NoTakerMissesACloseFromAnotherThread) {
  constexpr int rounds = 200;
  net::thread_pool pool(3);
  for (int round = 0; round < rounds; ++round) {
    auto orders = std::make_shared<UpdateOrders>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    net::co_spawn(
        pool,
        [orders, done]() -> net::awaitable<void> {
          while (co_await orders->next()) {
          }
          done->store(true);
        },
        net::detached);
    std::thread closer([orders] { orders->close(); });
    closer.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(done->load()) << "round " << round;
  }
  pool.join();
}

TEST(UpdateOrdersThreads, OrdersFromManyThreadsKeepOneOfThem) {
  UpdateOrders orders;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&orders, i] {
      for (int n = 0; n < 100; ++n) orders.order("1." + std::to_string(i) + "." + std::to_string(n));
    });
  }
  for (auto& t : threads) t.join();
  const auto order = orders.latest();
  ASSERT_TRUE(order.has_value());
  EXPECT_TRUE(order->ends_with(".99")) << *order;
}

// Two offers of one version at once send one UpdateOffered: only one of them finds the version new.
TEST(UpdateOfferThreads, OffersOfOneVersionAtOnceFindItNewOnce) {
  UpdateOffer offer;
  for (int round = 0; round < 200; ++round) {
    const std::string version = "2." + std::to_string(round);
    std::atomic<bool> go{false};
    std::atomic<int> new_ones{0};
    std::vector<std::thread> offering;
    for (int i = 0; i < 4; ++i)
      offering.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        if (offer.replace(version)) new_ones.fetch_add(1);
      });
    go.store(true);
    for (auto& t : offering) t.join();
    ASSERT_EQ(new_ones.load(), 1) << "round " << round;
    EXPECT_EQ(offer.offered_version(), version);
  }
}

}  // namespace
}  // namespace varno::session::control
