// Every wait of the kit, cancelled while it waits, ends as Asio's own operations do: with operation_aborted. The
// object it waited on loses nothing and keeps working for the next wait.
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async/blocking.h"
#include "async/both.h"
#include "async/clock.h"
#include "async/first_success.h"
#include "async/lock.h"
#include "async/on_strand.h"
#include "async/one_shot.h"
#include "async/queue.h"
#include "async/set_once.h"
#include "async/task_group.h"
#include "async/testing/run.h"
#include "async/testing/sim_clock.h"
#include "async/testing/until_stopped.h"
#include "async/wake.h"
#include "async/within.h"

namespace varno::async {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

template <class T>
net::awaitable<void> outcome_dropped(net::awaitable<T> wait) {
  (void)co_await std::move(wait);
}

// A task that waits until it is stopped.
net::awaitable<void> wait_forever() {
  Wake never;
  auto woken = never.wait();
  co_await std::move(woken);
}

Attempt<int> attempt_forever(std::shared_ptr<int> stopped) {
  auto waiting = test::wait_until_stopped(std::move(stopped));
  co_await std::move(waiting);
  co_return std::nullopt;
}

// What a blocking call gives; it tells when it is let go.
struct Answer {
  explicit Answer(std::shared_ptr<std::promise<void>> on_drop) : dropped(std::move(on_drop)) {}
  Answer(Answer&& other) noexcept : dropped(std::move(other.dropped)) {}
  Answer& operator=(Answer&& other) noexcept {
    std::swap(dropped, other.dropped);
    return *this;
  }
  ~Answer() {
    if (dropped) dropped->set_value();
  }
  std::shared_ptr<std::promise<void>> dropped;
};

// The wait to cancel, started on a kit object in a state where it blocks, and a look at what the object holds
// after the cancellation. The object is kept alive by the two.
struct Started {
  net::awaitable<void> wait;
  std::function<void(net::io_context&)> check;
};

struct Case {
  const char* name;
  std::function<Started(net::io_context&)> start;
};

const Case cases[] = {
    {"pop from an empty queue",
     [](net::io_context&) {
       auto queue = std::make_shared<Queue<int>>();
       return Started{outcome_dropped(queue->pop()), [queue](net::io_context& io) {
                        ASSERT_TRUE(queue->try_push(7));
                        EXPECT_EQ(test::run_to_end(io, queue->pop()), 7);
                      }};
     }},
    {"push to a full queue",
     [](net::io_context&) {
       auto queue = std::make_shared<Queue<int>>(1);
       EXPECT_TRUE(queue->try_push(1));
       return Started{outcome_dropped(queue->push(2)), [queue](net::io_context&) {
                        EXPECT_EQ(queue->take_all(), std::vector<int>{1}) << "the item that was there stays alone";
                        EXPECT_TRUE(queue->try_push(3));
                      }};
     }},
    {"wait for a queue's item",
     [](net::io_context&) {
       auto queue = std::make_shared<Queue<int>>();
       return Started{queue->ready(), [queue](net::io_context& io) {
                        ASSERT_TRUE(queue->try_push(7));
                        test::run_to_end(io, queue->ready());
                        EXPECT_EQ(queue->size(), 1u);
                      }};
     }},
    {"receive an answer not yet sent",
     [](net::io_context&) {
       auto [sender, receiver] = OneShot<std::string>::make();
       auto answering = std::make_shared<OneShot<std::string>::Sender>(std::move(sender));
       auto waiting = std::make_shared<OneShot<std::string>::Receiver>(std::move(receiver));
       return Started{outcome_dropped(waiting->receive()), [answering, waiting](net::io_context& io) {
                        answering->send("late");
                        EXPECT_EQ(test::run_to_end(io, waiting->receive()), "late");
                      }};
     }},
    {"wait for blocking work",
     [](net::io_context&) {
       auto release = std::make_shared<std::promise<void>>();
       auto dropped = std::make_shared<std::promise<void>>();
       return Started{
           outcome_dropped(run_blocking_abandonable([released = release->get_future().share(), dropped] {
             released.wait();
             return Answer(dropped);
           })),
           [release, dropped](net::io_context&) {
             auto let_go = dropped->get_future();
             release->set_value();
             EXPECT_EQ(let_go.wait_for(60s), std::future_status::ready) << "the late answer is let go on the pool";
           }};
     }},
    {"wait for a wake-up",
     [](net::io_context&) {
       auto wake = std::make_shared<Wake>();
       return Started{wake->wait(), [wake](net::io_context& io) {
                        wake->notify_one();
                        test::run_to_end(io, wake->wait());
                      }};
     }},
    {"lock a held lock",
     [](net::io_context&) {
       auto lock = std::make_shared<Lock>();
       auto held = std::make_shared<std::optional<Lock::Held>>(lock->try_lock());
       EXPECT_TRUE(held->has_value());
       return Started{outcome_dropped(lock->lock()), [lock, held](net::io_context&) {
                        held->reset();
                        EXPECT_TRUE(lock->try_lock().has_value()) << "the cancelled wait holds nothing";
                      }};
     }},
    {"wait for a value not yet set",
     [](net::io_context&) {
       auto cell = std::make_shared<SetOnce<int>>();
       return Started{outcome_dropped(cell->wait()), [cell](net::io_context& io) {
                        EXPECT_TRUE(cell->set(4));
                        EXPECT_EQ(test::run_to_end(io, cell->wait()), 4);
                      }};
     }},
    {"wait for a group's tasks",
     [](net::io_context& io) {
       auto group = std::make_shared<TaskGroup>(io.get_executor());
       group->spawn(wait_forever());
       return Started{group->wait(), [group](net::io_context&) {
                        EXPECT_EQ(group->running(), 1u) << "cancelling the wait does not stop the tasks";
                      }};
     }},
    {"stop a group and wait for it",
     [](net::io_context& io) {
       auto group = std::make_shared<TaskGroup>(io.get_executor());
       // A task that ignores its stop, so that only the wait's cancellation can end the wait.
       group->spawn([]() -> net::awaitable<void> {
         auto blocked = sleep_for(1h);
         co_await net::this_coro::throw_if_cancelled(false);
         co_await net::this_coro::reset_cancellation_state(net::disable_cancellation());
         co_await std::move(blocked);
       }());
       return Started{outcome_dropped(group->stop_and_wait(1h)), [group](net::io_context&) {
                        EXPECT_EQ(group->running(), 1u);
                      }};
     }},
    {"sleep on the steady clock",
     [](net::io_context&) { return Started{sleep_for(1h), [](net::io_context&) {}}; }},
    {"sleep on a simulated clock",
     [](net::io_context& io) {
       auto clock = std::make_shared<test::SimClock>(io);
       return Started{clock->sleep_until(clock->now() + 1h), [clock](net::io_context&) {}};
     }},
    {"race attempts that never yield",
     [](net::io_context&) {
       auto stopped = std::make_shared<int>(0);
       std::vector<Attempt<int>> attempts;
       attempts.push_back(attempt_forever(stopped));
       attempts.push_back(attempt_forever(stopped));
       return Started{outcome_dropped(first_success(std::move(attempts))), [stopped](net::io_context&) {
                        EXPECT_EQ(*stopped, 2) << "the attempts end with the race";
                      }};
     }},
    {"race attempts within a limit",
     [](net::io_context&) {
       auto stopped = std::make_shared<int>(0);
       std::vector<Attempt<int>> attempts;
       attempts.push_back(attempt_forever(stopped));
       return Started{outcome_dropped(first_success_within(std::move(attempts), 1h)), [stopped](net::io_context&) {
                        EXPECT_EQ(*stopped, 1);
                      }};
     }},
    {"wait within a limit",
     [](net::io_context&) {
       auto stopped = std::make_shared<int>(0);
       return Started{outcome_dropped(within(1h, test::wait_until_stopped(stopped))), [stopped](net::io_context&) {
                        EXPECT_EQ(*stopped, 1) << "the operation ends with the wait";
                      }};
     }},
    {"wait for two operations of which one has ended",
     [](net::io_context&) {
       auto stopped = std::make_shared<int>(0);
       auto ended = []() -> net::awaitable<int> { co_return 1; };
       return Started{outcome_dropped(both(ended(), test::wait_until_stopped(stopped))), [stopped](net::io_context&) {
                        EXPECT_EQ(*stopped, 1) << "the operation still running ends with the wait";
                      }};
     }},
    {"wait for work on another strand",
     [](net::io_context& io) {
       auto stopped = std::make_shared<int>(0);
       auto strand = net::make_strand(io.get_executor());
       return Started{on_strand(strand, test::wait_until_stopped(stopped)), [stopped](net::io_context&) {
                        EXPECT_EQ(*stopped, 1) << "the cancellation reaches the work on its strand";
                      }};
     }},
};

TEST(Cancellation, ACancelledWaitEndsAbortedAndLosesNothing) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    auto started = c.start(io);
    net::cancellation_signal stop;
    auto ended = net::co_spawn(io, std::move(started.wait), net::bind_cancellation_slot(stop.slot(), net::use_future));
    io.poll();
    ASSERT_EQ(ended.wait_for(0s), std::future_status::timeout) << "the wait blocks until cancelled";
    stop.emit(net::cancellation_type::terminal);
    io.restart();
    while (ended.wait_for(0s) != std::future_status::ready && io.run_one() != 0) {
    }
    ASSERT_EQ(ended.wait_for(0s), std::future_status::ready);
    try {
      ended.get();
      ADD_FAILURE() << "the cancelled wait ended without an error";
    } catch (const boost::system::system_error& e) {
      EXPECT_EQ(e.code(), net::error::operation_aborted);
    }
    io.restart();
    io.poll();
    started.check(io);
  }
}

// A wait that begins in a task cancelled already does not wait at all.
TEST(Cancellation, AWaitBegunAfterTheCancellationEndsAbortedAtOnce) {
  net::io_context io;
  Wake wake;
  net::cancellation_signal stop;
  auto ended = net::co_spawn(
      io,
      [&]() -> net::awaitable<void> {
        co_await net::this_coro::throw_if_cancelled(false);
        stop.emit(net::cancellation_type::terminal);
        auto woken = wake.wait();
        co_await std::move(woken);
      },
      net::bind_cancellation_slot(stop.slot(), net::use_future));
  io.run();
  try {
    ended.get();
    ADD_FAILURE() << "the wait ended without an error";
  } catch (const boost::system::system_error& e) {
    EXPECT_EQ(e.code(), net::error::operation_aborted);
  }
}

}  // namespace
}  // namespace varno::async
