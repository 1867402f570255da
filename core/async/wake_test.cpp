#include "async/wake.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

// Deadlines that have passed, or come within microseconds, with no wake-up at all: every wait ends at its deadline,
// also when the deadline fires on another thread of the pool before the waiter is even listed.
TEST(Wake, EveryDeadlineEndsItsWaitOnAPoolOfThreads) {
  net::thread_pool pool(3);
  struct Case {
    const char* name;
    std::function<std::chrono::steady_clock::time_point(int)> until;
  };
  const auto now = std::chrono::steady_clock::now();
  for (const auto& c : {Case{"past", [&](int) { return now - 1s; }},
                        Case{"near", [](int i) { return std::chrono::steady_clock::now() + std::chrono::microseconds(i % 50); }}}) {
    SCOPED_TRACE(c.name);
    constexpr int waits = 2000;
    std::vector<std::unique_ptr<Wake>> wakes;
    std::vector<std::future<boost::system::error_code>> ended;
    for (int i = 0; i < waits; ++i) {
      auto& wake = *wakes.emplace_back(std::make_unique<Wake>());
      ended.push_back(net::co_spawn(pool, wake.wait_since(wake.changes(), c.until(i), as_error_code), net::use_future));
    }
    // Only a hang guard: every deadline has come well before it.
    const auto limit = std::chrono::steady_clock::now() + 60s;
    int lost = 0;
    for (int i = 0; i < waits; ++i) {
      if (ended[i].wait_until(limit) != std::future_status::ready) {
        ++lost;
        continue;
      }
      EXPECT_EQ(ended[i].get(), net::error::timed_out) << "wait " << i;
    }
    EXPECT_EQ(lost, 0) << "waits that missed their deadline";
    // The lost ones end at a wake-up, so that the pool can be joined.
    for (auto& wake : wakes) wake->notify_all();
    for (auto& e : ended)
      if (e.valid()) e.wait();
  }
  pool.join();
}

// One notify_all takes two waiters; the first's deadline has come already, and its timer's end reaches the first's
// strand ahead of the wake-up's completion. The second, woken meanwhile, destroys the Wake. The first's deadline
// must then not touch the destroyed Wake, and the wait ends woken. The strand is held by a handler of the test
// until both are queued on it: the first's deadline ahead of its wake-up.
TEST(Wake, ADeadlineBehindAWakeUpDoesNotTouchAWakeThatAnotherWokenTaskDestroyed) {
  net::thread_pool pool(2);
  auto strand = net::make_strand(pool);
  net::io_context other;
  auto wake = std::make_unique<Wake>();
  const auto past = std::chrono::steady_clock::time_point{} + 1s;

  auto second = net::co_spawn(other, [&]() -> net::awaitable<void> {
    auto woken = wake->wait();
    co_await std::move(woken);
    wake.reset();
  }, net::use_future);
  other.poll();

  std::future<boost::system::error_code> first;
  std::promise<void> deadline_queued;
  std::latch release(1);
  net::steady_timer probe(pool);
  net::post(strand, [&] {
    // Spawned from the strand, the first runs at once and parks its wait before this handler goes on.
    first = net::co_spawn(strand, wake->wait_since(wake->changes(), past, as_error_code), net::use_future);
    // Timers end in the order of their deadlines: once this one has, the first's deadline waits on the strand.
    probe.expires_at(past + 1ns);
    probe.async_wait([&](boost::system::error_code) { deadline_queued.set_value(); });
    release.wait();
  });
  deadline_queued.get_future().wait();

  wake->notify_all();
  other.run();
  ASSERT_EQ(second.wait_for(0s), std::future_status::ready);
  EXPECT_FALSE(wake);
  release.count_down();
  ASSERT_EQ(first.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(first.get(), boost::system::error_code{}) << "the wake-up took it before the deadline could";
  pool.join();
}

// One notify_all takes two waiters; the second's task is cancelled before it resumes, and the first, resuming
// ahead of it, destroys the Wake. The second ends aborted and passes its wake-up on, which must not touch the
// destroyed Wake. One io_context runs every step in the order it was posted.
TEST(Wake, ACancelledWaiterPassesOnItsWakeUpWithoutTouchingAWakeThatAnotherWokenTaskDestroyed) {
  net::io_context io;
  auto wake = std::make_unique<Wake>();
  bool first_woken = false;
  net::co_spawn(io, [&]() -> net::awaitable<void> {
    auto woken = wake->wait();
    co_await std::move(woken);
    first_woken = true;
    wake.reset();
  }, [](std::exception_ptr) {});
  std::optional<boost::system::error_code> second;
  net::cancellation_signal stop;
  net::co_spawn(io, wake->wait_since(wake->changes(), as_error_code),
                net::bind_cancellation_slot(stop.slot(), [&](std::exception_ptr, boost::system::error_code ended) {
                  second = ended;
                }));
  io.poll();

  wake->notify_all();
  stop.emit(net::cancellation_type::terminal);
  io.restart();
  io.poll();
  EXPECT_TRUE(first_woken);
  EXPECT_FALSE(wake);
  EXPECT_EQ(second, boost::system::error_code(net::error::operation_aborted));
}

// A task that wakes another on its own strand finishes its step first: the woken task is not resumed inside
// the notifier's call.
TEST(Wake, AWakeUpFromTheWaitersOwnStrandResumesItAfterTheNotifiersStep) {
  net::thread_pool pool(2);
  const net::strand<net::any_io_executor> strand(net::make_strand(net::any_io_executor(pool.get_executor())));
  Wake wake;
  std::vector<std::string> steps;  // touched on the strand only
  auto waiter = net::co_spawn(
      strand,
      [](Wake& wake, std::vector<std::string>& steps) -> net::awaitable<void> {
        auto woken = wake.wait();
        co_await std::move(woken);
        steps.push_back("woken");
      }(wake, steps),
      net::use_future);
  auto notifier = net::co_spawn(
      strand,
      [](Wake& wake, std::vector<std::string>& steps) -> net::awaitable<void> {
        wake.notify_one();
        steps.push_back("notified");
        co_return;
      }(wake, steps),
      net::use_future);
  ASSERT_EQ(waiter.wait_for(60s), std::future_status::ready);
  ASSERT_EQ(notifier.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(steps, (std::vector<std::string>{"notified", "woken"}));
  pool.join();
}

}  // namespace
}  // namespace varno::async
