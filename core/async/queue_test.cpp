#include "async/queue.h"
#include "async/queue_ends.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varno::async {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

void settle(net::io_context& io) {
  io.restart();
  io.poll();
}

TEST(Queue, TakersGetEveryItemInOrderAndThenTheEndOnceClosed) {
  net::io_context io;
  Queue<std::string> queue;
  auto taken = net::co_spawn(
      io,
      [&]() -> net::awaitable<std::vector<std::string>> {
        std::vector<std::string> all;
        for (;;) {
          auto next = queue.pop();
          auto item = co_await std::move(next);
          if (!item) co_return all;
          all.push_back(*item);
        }
      },
      net::use_future);
  settle(io);
  for (std::string item : {"a", "b"}) ASSERT_TRUE(queue.try_push(std::move(item)));
  settle(io);
  ASSERT_TRUE(queue.try_push("c"));
  queue.close();
  std::string late = "late";
  EXPECT_FALSE(queue.try_push(std::move(late)));
  EXPECT_EQ(late, "late") << "a refused item stays with the caller";
  io.restart();
  io.run();
  EXPECT_EQ(taken.get(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(queue.ended());
}

TEST(Queue, AFullQueueRefusesTryPushAndHoldsPushUntilThereIsRoomOrItCloses) {
  struct Case {
    const char* name;
    bool close_instead;
  };
  for (const auto c : {Case{"room made", false}, Case{"closed", true}}) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    Queue<int> queue(1);
    ASSERT_TRUE(queue.try_push(1));
    EXPECT_FALSE(queue.try_push(2));
    auto pushed = net::co_spawn(io, queue.push(3), net::use_future);
    settle(io);
    EXPECT_EQ(pushed.wait_for(0s), std::future_status::timeout);
    if (c.close_instead) {
      queue.close();
    } else {
      EXPECT_EQ(queue.try_pop(), 1);
    }
    io.restart();
    io.run();
    EXPECT_EQ(pushed.get(), !c.close_instead);
    EXPECT_EQ(queue.take_all(), c.close_instead ? std::vector<int>{1} : std::vector<int>{3});
  }
}

TEST(Queue, ACancelledPopTakesNothing) {
  net::io_context io;
  Queue<int> queue;
  net::cancellation_signal stop;
  auto popped = net::co_spawn(io, queue.pop(), net::bind_cancellation_slot(stop.slot(), net::use_future));
  settle(io);
  // The push and the cancellation reach the waiter in the same turn: either it takes the item or the item stays.
  ASSERT_TRUE(queue.try_push(7));
  stop.emit(net::cancellation_type::terminal);
  io.restart();
  io.run();
  bool taken = false;
  try {
    taken = popped.get() == 7;
  } catch (const boost::system::system_error& e) {
    EXPECT_EQ(e.code(), net::error::operation_aborted);
  }
  EXPECT_EQ(taken ? 1u : 0u, 1u - queue.size());
}

TEST(Queue, TurnsAreServedInTheOrderTakenAndADroppedTurnGivesWay) {
  struct Case {
    const char* name;
    bool cancel_instead;  // else the dropped turn's wait never begins
  };
  for (const auto c : {Case{"never begun", false}, Case{"cancelled", true}}) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    Queue<int> queue;
    auto first = queue.pop_in_turn(queue.take_turn());
    auto dropped = queue.pop_in_turn(queue.take_turn());
    auto third = queue.pop_in_turn(queue.take_turn());
    // The later turns start waiting first.
    auto third_got = net::co_spawn(io, std::move(third), net::use_future);
    net::cancellation_signal stop;
    std::future<std::optional<int>> dropped_got;
    if (c.cancel_instead) {
      dropped_got = net::co_spawn(io, std::move(dropped), net::bind_cancellation_slot(stop.slot(), net::use_future));
    } else {
      auto gone = std::move(dropped);
    }
    auto first_got = net::co_spawn(io, std::move(first), net::use_future);
    settle(io);
    ASSERT_TRUE(queue.try_push(1));
    settle(io);
    ASSERT_EQ(first_got.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(first_got.get(), 1);
    if (c.cancel_instead) {
      stop.emit(net::cancellation_type::terminal);
      settle(io);
      ASSERT_EQ(dropped_got.wait_for(0s), std::future_status::ready);
      EXPECT_THROW(dropped_got.get(), boost::system::system_error);
    }
    ASSERT_TRUE(queue.try_push(2));
    queue.close();
    io.restart();
    io.run();
    EXPECT_EQ(third_got.get(), 2);
    EXPECT_TRUE(queue.ended());
  }
}

TEST(Queue, ManyPushersAndTakersOnAPoolHandOverEveryItemOnce) {
  constexpr int pushers = 3;
  constexpr int per_pusher = 500;
  net::thread_pool pool(4);
  Queue<int> queue(8);
  std::vector<std::future<bool>> pushes;
  for (int p = 0; p < pushers; ++p) {
    pushes.push_back(net::co_spawn(
        pool,
        [&queue, p]() -> net::awaitable<bool> {
          bool pushed = true;
          for (int i = 0; i < per_pusher && pushed; ++i) {
            auto push = queue.push(p * per_pusher + i);
            pushed = co_await std::move(push);
          }
          co_return pushed;
        },
        net::use_future));
  }
  std::vector<std::future<std::vector<int>>> takes;
  for (int t = 0; t < 2; ++t) {
    takes.push_back(net::co_spawn(
        pool,
        [&queue]() -> net::awaitable<std::vector<int>> {
          std::vector<int> got;
          for (;;) {
            auto next = queue.pop();
            auto item = co_await std::move(next);
            if (!item) co_return got;
            got.push_back(*item);
          }
        },
        net::use_future));
  }
  for (auto& push : pushes) EXPECT_TRUE(push.get());
  queue.close();
  std::multiset<int> all;
  for (auto& take : takes) {
    const auto got = take.get();
    all.insert(got.begin(), got.end());
  }
  pool.join();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(pushers * per_pusher));
  EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), all.size()) << "an item was taken twice";
}

TEST(Queue, AWatcherHearsEveryItemAndTheCloseOfEachQueueThatNotifiesIt) {
  net::io_context io;
  auto watcher = std::make_shared<Wake>();
  Queue<int> numbers(Queue<int>::unbounded, watcher);
  Queue<std::string> words(1, watcher);
  auto taken = net::co_spawn(
      io,
      [&]() -> net::awaitable<std::vector<std::string>> {
        std::vector<std::string> all;
        for (;;) {
          const auto seen = watcher->changes();
          if (auto number = numbers.try_pop()) {
            all.push_back(std::to_string(*number));
          } else if (auto word = words.try_pop()) {
            all.push_back(*word);
          } else if (numbers.ended() && words.ended()) {
            co_return all;
          } else {
            auto woken = watcher->wait_since(seen);
            (void)co_await std::move(woken);
          }
        }
      },
      net::use_future);
  settle(io);
  ASSERT_TRUE(numbers.try_push(1));
  settle(io);
  ASSERT_TRUE(words.push_past_bound("a"));
  settle(io);
  ASSERT_TRUE(words.try_push("b"));
  numbers.close();
  settle(io);
  EXPECT_EQ(taken.wait_for(0s), std::future_status::timeout) << "one queue is still open";
  words.close();
  settle(io);
  ASSERT_EQ(taken.wait_for(0s), std::future_status::ready) << "the last close was not heard";
  EXPECT_EQ(taken.get(), (std::vector<std::string>{"1", "a", "b"}));
}

TEST(QueueEnds, DroppingEitherEndTellsTheOtherSide) {
  struct Case {
    const char* name;
    bool drop_taker;
  };
  for (const auto c : {Case{"pusher dropped", false}, Case{"taker dropped", true}}) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto [sender, receiver] = make_queue_ends<int>(1);
    auto pusher = std::make_optional(std::move(sender));
    auto taker = std::make_optional(std::move(receiver));
    auto first = net::co_spawn(io, pusher->send(1), net::use_future);
    auto second = net::co_spawn(io, pusher->send(2), net::use_future);
    settle(io);
    EXPECT_TRUE(first.get());
    EXPECT_EQ(second.wait_for(0s), std::future_status::timeout) << "the queue holds one item";
    if (c.drop_taker) {
      taker.reset();
      io.restart();
      io.run();
      EXPECT_FALSE(second.get()) << "nobody takes the item any more";
    } else {
      auto taken = net::co_spawn(
          io,
          [&]() -> net::awaitable<std::vector<int>> {
            std::vector<int> all;
            for (;;) {
              auto next = taker->receive();
              auto item = co_await std::move(next);
              if (!item) co_return all;
              all.push_back(*item);
              if (all.size() == 2) pusher.reset();
            }
          },
          net::use_future);
      io.restart();
      io.run();
      EXPECT_TRUE(second.get());
      EXPECT_EQ(taken.get(), (std::vector<int>{1, 2})) << "what was queued still comes, then the end";
    }
  }
}

}  // namespace
}  // namespace varno::async
