#include "async/blocking.h"
#include "async/both.h"
#include "async/first_success.h"
#include "async/on_strand.h"
#include "async/race.h"
#include "async/within.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "async/testing/run.h"
#include "async/testing/until_stopped.h"
#include "async/wake.h"

namespace varno::async {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using namespace net::experimental::awaitable_operators;

// One attempt: yields `value` (or nothing) after `turns` hops through the runtime; an attempt with no turns
// left to count waits until it is stopped, and tells so.
struct Plan {
  int turns;
  std::optional<int> value;
};

Attempt<int> attempt(Plan plan, std::shared_ptr<int> stopped) {
  if (plan.turns < 0) {
    auto waiting = test::wait_until_stopped(std::move(stopped));
    co_await std::move(waiting);
    co_return std::nullopt;
  }
  for (int i = 0; i < plan.turns; ++i) co_await net::post(co_await net::this_coro::executor, net::use_awaitable);
  co_return plan.value;
}

TEST(FirstSuccess, TheFirstValueWinsAndTheAttemptsStillRunningAreStopped) {
  struct Case {
    const char* name;
    std::vector<Plan> plans;
    std::optional<int> winner;
    int stopped;
  };
  const Case cases[] = {
      {"no attempts", {}, std::nullopt, 0},
      {"every attempt fails", {{0, std::nullopt}, {3, std::nullopt}}, std::nullopt, 0},
      {"a failure does not end the race", {{0, std::nullopt}, {5, 2}}, 2, 0},
      {"the quicker value wins", {{9, 1}, {2, 2}, {-1, std::nullopt}}, 2, 1},
      {"a value beats an attempt that never ends", {{-1, std::nullopt}, {-1, std::nullopt}, {1, 3}}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto stopped = std::make_shared<int>(0);
    std::vector<Attempt<int>> attempts;
    for (const auto& plan : c.plans) attempts.push_back(attempt(plan, stopped));
    EXPECT_EQ(test::run_to_end(io, first_success(std::move(attempts))), c.winner);
    EXPECT_EQ(*stopped, c.stopped);
  }
}

TEST(FirstSuccess, TheRaceGivesUpAtItsLimit) {
  net::io_context io;
  auto stopped = std::make_shared<int>(0);
  std::vector<Attempt<int>> attempts;
  attempts.push_back(attempt({-1, std::nullopt}, stopped));
  EXPECT_EQ(test::run_to_end(io, first_success_within(std::move(attempts), 10ms)), std::nullopt);
  EXPECT_EQ(*stopped, 1);
}

// Two operations raced: the one that ends first wins in its own slot, and the other is stopped.
TEST(Race, TheFirstToEndWinsInItsOwnSlotAndTheOtherIsStopped) {
  struct Case {
    const char* name;
    Plan a;
    Plan b;
    std::size_t first;
    std::optional<int> a_value;
    std::optional<int> b_value;
    int stopped;
  };
  const Case cases[] = {
      {"the first wins over one that never ends", {1, 4}, {-1, std::nullopt}, 0, 4, std::nullopt, 1},
      {"the second wins over one that never ends", {-1, std::nullopt}, {0, 6}, 1, std::nullopt, 6, 1},
      {"the quicker wins and the slower is given up", {9, 1}, {2, 2}, 1, std::nullopt, 2, 0},
      {"a winner with nothing still wins", {0, std::nullopt}, {-1, std::nullopt}, 0, std::nullopt, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto stopped = std::make_shared<int>(0);
    const auto raced = test::run_to_end(io, race(attempt(c.a, stopped), attempt(c.b, stopped)));
    EXPECT_EQ(raced.first, c.first);
    if (c.first == 0) {
      ASSERT_TRUE(raced.a.has_value());
      EXPECT_EQ(*raced.a, c.a_value);
    } else {
      ASSERT_TRUE(raced.b.has_value());
      EXPECT_EQ(*raced.b, c.b_value);
    }
    EXPECT_EQ(*stopped, c.stopped);
  }
}

TEST(Race, AVariantStaysWholeAndTheWinnersFailureGoesOn) {
  net::io_context io;
  auto stopped = std::make_shared<int>(0);
  auto variant = []() -> net::awaitable<std::variant<int, std::string>> { co_return std::string("whole"); };
  const auto raced = test::run_to_end(io, race(test::wait_until_stopped(stopped), variant()));
  EXPECT_EQ(raced.first, 1u);
  ASSERT_TRUE(raced.b.has_value());
  EXPECT_EQ(*raced.b, (std::variant<int, std::string>(std::string("whole"))));
  auto failing = []() -> net::awaitable<int> {
    throw std::runtime_error("failed");
    co_return 0;
  };
  EXPECT_THROW(test::run_to_end(io, race(failing(), test::wait_until_stopped(stopped))), std::runtime_error);
  EXPECT_EQ(*stopped, 2);
}

// Two operations that both run to their end: each outcome in its own place, whichever ended first; a failure
// stops the other and goes on.
TEST(Both, EachOutcomeKeepsItsPlaceAndAFailureStopsTheOther) {
  struct Case {
    const char* name;
    Plan a;
    Plan b;
  };
  const Case cases[] = {
      {"the first ends first", {1, 4}, {6, 5}},
      {"the second ends first", {7, 4}, {0, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto stopped = std::make_shared<int>(0);
    const auto [a, b] = test::run_to_end(io, both(attempt(c.a, stopped), attempt(c.b, stopped)));
    EXPECT_EQ(a, c.a.value);
    EXPECT_EQ(b, c.b.value);
  }
  net::io_context io;
  auto stopped = std::make_shared<int>(0);
  auto failing = []() -> net::awaitable<int> {
    co_await net::post(co_await net::this_coro::executor, net::use_awaitable);
    throw std::runtime_error("failed");
    co_return 0;
  };
  EXPECT_THROW(test::run_to_end(io, both(test::wait_until_stopped(stopped), failing())), std::runtime_error);
  EXPECT_EQ(*stopped, 1) << "the other operation is stopped at the failure";
}

TEST(Within, TheOperationsOutcomeOrNothingOnceTheLimitPasses) {
  net::io_context io;
  auto stopped = std::make_shared<int>(0);
  const Plan quick{3, 5};
  EXPECT_EQ(test::run_to_end(io, within(1h, attempt(quick, stopped))), std::optional<std::optional<int>>(5));
  EXPECT_EQ(test::run_to_end(io, within(10ms, test::wait_until_stopped(stopped))), false);
  EXPECT_EQ(*stopped, 1) << "the operation is stopped at the limit";
  // A value that is itself a variant comes back whole.
  auto both = test::wait_until_stopped(stopped) || attempt(quick, stopped);
  const auto first = test::run_to_end(io, within(1h, std::move(both)));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->index(), 1u);
}

TEST(OnStrand, TheOperationRunsOnTheStrandAndTheCallerResumesOnItsOwn) {
  net::thread_pool pool(2);
  auto home = net::make_strand(pool.get_executor());
  auto other = net::make_strand(pool.get_executor());
  auto done = net::co_spawn(
      home,
      [home, other]() -> net::awaitable<bool> {
        auto hop = on_strand(other, [other]() -> net::awaitable<bool> { co_return other.running_in_this_thread(); });
        const bool there = co_await std::move(hop);
        co_return there && home.running_in_this_thread();
      },
      net::use_future);
  ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(done.get());
  pool.join();
}

TEST(RunBlocking, TheCallRunsOffTheRuntimeAndItsResultComesBackOnTheTasksStrand) {
  net::thread_pool pool(2);
  auto strand = net::make_strand(pool.get_executor());
  auto done = net::co_spawn(
      strand,
      [strand]() -> net::awaitable<bool> {
        const auto caller = std::this_thread::get_id();
        auto call = run_blocking([] { return std::this_thread::get_id(); });
        const auto callee = co_await std::move(call);
        co_return callee != caller && strand.running_in_this_thread();
      },
      net::use_future);
  ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(done.get());
  pool.join();
}

}  // namespace
}  // namespace varno::async
