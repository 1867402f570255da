#include "async/task_group.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>

#include "async/blocking.h"
#include "async/testing/until_stopped.h"
#include "async/wake.h"

namespace varno::async {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

TEST(TaskGroup, StopCancelsEveryTaskAndTheWaitEndsWhenTheyHaveEnded) {
  net::io_context io;
  auto stopped = std::make_shared<std::atomic<int>>(0);
  TaskGroup group(io.get_executor());
  for (int i = 0; i < 3; ++i) group.spawn(test::wait_until_stopped(stopped));
  io.poll();
  EXPECT_EQ(group.running(), 3u);
  auto ended = net::co_spawn(io, group.stop_and_wait(1h), net::use_future);
  io.restart();
  io.run();
  EXPECT_TRUE(ended.get());
  EXPECT_EQ(stopped->load(), 3);
  EXPECT_EQ(group.running(), 0u);
  // A stopped group starts nothing more.
  group.spawn(test::wait_until_stopped(stopped));
  io.restart();
  io.poll();
  EXPECT_EQ(group.running(), 0u);
}

TEST(TaskGroup, DroppingTheGroupStopsItsTasks) {
  net::io_context io;
  auto stopped = std::make_shared<std::atomic<int>>(0);
  {
    TaskGroup group(io.get_executor());
    group.spawn(test::wait_until_stopped(stopped));
    io.poll();
  }
  io.restart();
  io.run();
  EXPECT_EQ(stopped->load(), 1);
}

// A task stuck in a call that cannot be cancelled holds the wait up to its limit, and no longer.
TEST(TaskGroup, TheWaitGivesUpAtItsLimitOnATaskThatDoesNotEnd) {
  net::io_context io;
  TaskGroup group(io.get_executor());
  auto release = std::make_shared<std::latch>(1);
  group.spawn([](std::shared_ptr<std::latch> latch) -> net::awaitable<void> {
    auto blocked = run_blocking([latch] {
      latch->wait();
      return 0;
    });
    (void)co_await std::move(blocked);
  }(release));
  auto ended = net::co_spawn(io, group.stop_and_wait(50ms), net::use_future);
  while (ended.wait_for(0s) != std::future_status::ready) io.run_one();
  EXPECT_FALSE(ended.get());
  EXPECT_EQ(group.running(), 1u);
  release->count_down();
  auto later = net::co_spawn(io, group.wait(), net::use_future);
  io.restart();
  io.run();
  EXPECT_NO_THROW(later.get());
  EXPECT_EQ(group.running(), 0u);
}

// Two hundred steps that count the tasks that ran beside one of them.
net::awaitable<void> steps_counting_overlaps(std::shared_ptr<std::atomic<int>> inside,
                                             std::shared_ptr<std::atomic<int>> overlaps) {
  for (int i = 0; i < 200; ++i) {
    if (inside->fetch_add(1) != 0) ++*overlaps;
    inside->fetch_sub(1);
    co_await net::post(co_await net::this_coro::executor, net::use_awaitable);
  }
}

// The tasks of a group share its strand: on a pool of several threads two of them never run at once.
TEST(TaskGroup, TasksOfOneGroupNeverRunAtOnce) {
  net::thread_pool pool(4);
  TaskGroup group(pool.get_executor());
  auto inside = std::make_shared<std::atomic<int>>(0);
  auto overlaps = std::make_shared<std::atomic<int>>(0);
  for (int t = 0; t < 8; ++t) group.spawn(steps_counting_overlaps(inside, overlaps));
  auto ended = net::co_spawn(pool, group.wait(), net::use_future);
  ASSERT_EQ(ended.wait_for(120s), std::future_status::ready);
  EXPECT_NO_THROW(ended.get());
  EXPECT_EQ(overlaps->load(), 0);
  pool.join();
}

// A group started from a task of another group never runs its tasks beside that group's either.
net::awaitable<void> start_inner_group(std::shared_ptr<std::atomic<int>> inside,
                                       std::shared_ptr<std::atomic<int>> overlaps) {
  TaskGroup inner(co_await net::this_coro::executor);
  for (int t = 0; t < 4; ++t) inner.spawn(steps_counting_overlaps(inside, overlaps));
  auto ended = inner.wait();
  co_await std::move(ended);
}

TEST(TaskGroup, AGroupStartedInsideAnotherNeverRunsBesideIt) {
  net::thread_pool pool(4);
  TaskGroup outer(pool.get_executor());
  auto inside = std::make_shared<std::atomic<int>>(0);
  auto overlaps = std::make_shared<std::atomic<int>>(0);
  outer.spawn(start_inner_group(inside, overlaps));
  for (int t = 0; t < 4; ++t) outer.spawn(steps_counting_overlaps(inside, overlaps));
  auto ended = net::co_spawn(pool, outer.wait(), net::use_future);
  ASSERT_EQ(ended.wait_for(120s), std::future_status::ready);
  EXPECT_NO_THROW(ended.get());
  EXPECT_EQ(overlaps->load(), 0);
  pool.join();
}

// The group's promise: once stop() has returned, a task that looks at the stop flag before a step takes no
// step, also when the wake-up of that step was already on its way as the group stopped.
TEST(TaskGroup, NoStepRunsOnceStopHasReturned) {
  net::io_context io;
  TaskGroup group(io.get_executor());
  auto wake = std::make_shared<Wake>();
  auto steps = std::make_shared<int>(0);
  group.spawn([](std::shared_ptr<Wake> wake, std::shared_ptr<const std::atomic<bool>> stopped,
                 std::shared_ptr<int> steps) -> net::awaitable<void> {
    for (;;) {
      auto woken = wake->wait();
      co_await std::move(woken);
      if (stopped->load()) co_return;
      ++*steps;
    }
  }(wake, group.stop_flag(), steps));
  io.poll();
  wake->notify_one();
  io.poll();
  EXPECT_EQ(*steps, 1);
  wake->notify_one();
  group.stop();
  io.restart();
  io.run();
  EXPECT_EQ(*steps, 1);
  EXPECT_EQ(group.running(), 0u);
}

}  // namespace
}  // namespace varno::async
