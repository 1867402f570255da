#include "async/wake.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace varno::async {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

// Waiters spawned on one io_context, each recording how its wait ended: woken (true) or cancelled (false).
struct Waiters {
  void spawn(Wake& wake, int count) {
    for (int i = 0; i < count; ++i) {
      auto stop = std::make_shared<net::cancellation_signal>();
      stops.push_back(stop);
      net::co_spawn(
          io, [&wake, this]() -> net::awaitable<void> {
            auto woken = wake.wait();
            try {
              co_await std::move(woken);
              outcomes.push_back(true);
            } catch (const boost::system::system_error& e) {
              if (e.code() != net::error::operation_aborted) throw;
              outcomes.push_back(false);
            }
          },
          net::bind_cancellation_slot(stop->slot(), [stop](std::exception_ptr) {}));
    }
    settle();
  }
  void settle() {
    io.restart();
    io.poll();
  }
  std::size_t woken() const { return std::count(outcomes.begin(), outcomes.end(), true); }

  net::io_context io;
  std::vector<std::shared_ptr<net::cancellation_signal>> stops;
  std::vector<bool> outcomes;
};

TEST(Wake, WakesAsManyAsAskedAndKeepsOnlyAnUntakenNotifyOne) {
  struct Case {
    const char* name;
    int waiters;
    bool all;
    std::size_t woken;
  };
  for (const auto& c : {Case{"one of three", 3, false, 1}, Case{"all of three", 3, true, 3},
                        Case{"one, nobody waits yet", 0, false, 0}, Case{"all, nobody waits yet", 0, true, 0}}) {
    SCOPED_TRACE(c.name);
    Waiters w;
    Wake wake;
    w.spawn(wake, c.waiters);
    c.all ? wake.notify_all() : wake.notify_one();
    w.settle();
    EXPECT_EQ(w.woken(), c.woken);
    // A notify_one that nobody took is kept for one later wait, and only one; notify_all keeps nothing.
    w.outcomes.clear();
    w.spawn(wake, 2);
    const bool kept = !c.all && c.waiters == 0;
    EXPECT_EQ(w.woken(), kept ? 1u : 0u);
    for (auto& stop : w.stops) stop->emit(net::cancellation_type::terminal);
    w.settle();
  }
}

TEST(Wake, ACancelledWaiterEndsAbortedAndPassesOnAWakeUpItWasGiven) {
  Waiters w;
  Wake wake;
  w.spawn(wake, 2);
  // The first waiter is cancelled and woken before it runs (a spawned task's cancellation reaches it through
  // its executor): the wake-up goes to the second.
  w.stops[0]->emit(net::cancellation_type::terminal);
  wake.notify_one();
  w.settle();
  ASSERT_EQ(w.outcomes.size(), 2u);
  EXPECT_EQ(w.woken(), 1u);
  EXPECT_FALSE(w.outcomes[0]);
}

// A change made after the waiter counted the changes and looked, but before its wait began, wakes it at once.
TEST(Wake, WaitSinceSeesAChangeMadeBeforeTheWaitBegan) {
  Wake wake;
  net::io_context io;
  const auto seen = wake.changes();
  wake.notify_all();
  auto late = net::co_spawn(io, wake.wait_since(seen), net::use_future);
  auto fresh = net::co_spawn(io, wake.wait(), net::use_future);
  io.poll();
  ASSERT_EQ(late.wait_for(0s), std::future_status::ready);
  EXPECT_NO_THROW(late.get());
  EXPECT_EQ(fresh.wait_for(0s), std::future_status::timeout) << "notify_all keeps nothing for a later wait";
  wake.notify_one();
  io.restart();
  io.run();
  EXPECT_NO_THROW(fresh.get());
}

TEST(Wake, WaitUntilEndsOnlyOnceItsStateHolds) {
  Wake wake;
  net::io_context io;
  int value = 0;
  auto done = net::co_spawn(io, wake.wait_until([&] { return value == 2; }), net::use_future);
  io.poll();
  value = 1;
  wake.notify_all();
  io.restart();
  io.poll();
  EXPECT_EQ(done.wait_for(0s), std::future_status::timeout);
  value = 2;
  wake.notify_all();
  io.restart();
  io.run();
  EXPECT_NO_THROW(done.get());
}

// Two waiters both look at the state and find nothing, then the change and a notify_all come, and only then do
// both begin to wait: both must end, not just the one that takes the kept wake-up.
TEST(Wake, NotifyAllReachesEveryWaiterThatLookedBeforeIt) {
  net::thread_pool pool(2);
  Wake wake;
  std::atomic<bool> raised = false;
  std::latch looked(3);
  std::latch notified(1);
  std::vector<std::future<void>> waits;
  for (int i = 0; i < 2; ++i) {
    auto first = std::make_shared<bool>(true);
    waits.push_back(net::co_spawn(pool, wake.wait_until([&, first] {
      const bool seen = raised.load();
      if (std::exchange(*first, false)) {
        looked.arrive_and_wait();
        notified.wait();
      }
      return seen;
    }),
                                  net::use_future));
  }
  looked.arrive_and_wait();
  raised = true;
  wake.notify_all();
  notified.count_down();
  for (auto& wait : waits) {
    ASSERT_EQ(wait.wait_for(60s), std::future_status::ready);
    EXPECT_NO_THROW(wait.get());
  }
  pool.join();
}

// A waiter that looked at the state and found nothing must still see a change made from another thread before
// its wait began; each round ends with every waiter done or the wait would hang.
TEST(Wake, NoWaiterMissesAChangeMadeOnAnotherThread) {
  net::thread_pool pool(3);
  for (int round = 0; round < 200; ++round) {
    Wake wake;
    std::mutex lock;
    bool raised = false;
    std::vector<std::future<void>> waits;
    for (int i = 0; i < 4; ++i) {
      waits.push_back(net::co_spawn(pool, wake.wait_until([&] {
        std::lock_guard guard(lock);
        return raised;
      }),
                                    net::use_future));
    }
    std::thread raiser([&] {
      {
        std::lock_guard guard(lock);
        raised = true;
      }
      wake.notify_all();
    });
    raiser.join();
    for (auto& wait : waits) {
      ASSERT_EQ(wait.wait_for(60s), std::future_status::ready) << "round " << round;
      EXPECT_NO_THROW(wait.get());
    }
  }
  pool.join();
}

// A deadline and a wake-up that meet on an executor of several threads: every wait ends, and the wake-up either
// ended it or is kept for the next wait. Deadlines a few microseconds off move the meeting point from round to
// round.
TEST(Wake, ADeadlineAndAWakeUpThatMeetLoseNothing) {
  net::thread_pool pool(3);
  for (int round = 0; round < 500; ++round) {
    Wake wake;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 50);
    auto waited = net::co_spawn(pool, wake.wait_since(wake.changes(), until, as_error_code), net::use_future);
    wake.notify_one();
    ASSERT_EQ(waited.wait_for(60s), std::future_status::ready) << "round " << round;
    const auto ended = waited.get();
    if (ended == net::error::timed_out) {
      auto next = net::co_spawn(pool, wake.wait_since(wake.changes(), as_error_code), net::use_future);
      ASSERT_EQ(next.wait_for(60s), std::future_status::ready) << "round " << round << ": the wake-up was lost";
      EXPECT_EQ(next.get(), boost::system::error_code{});
    } else {
      EXPECT_EQ(ended, boost::system::error_code{}) << "round " << round;
    }
  }
  pool.join();
}

}  // namespace
}  // namespace varno::async
