#include "async/as_error_code.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "async/clock.h"
#include "async/race.h"
#include "async/testing/run.h"
#include "async/testing/sim_clock.h"
#include "async/wake.h"
#include "caught_exceptions.h"

namespace varno::async {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;
using boost::system::error_code;

// A wait for a wake-up raced against a sleep, both in the form that gives its end as a value: the loser, stopped,
// ends with operation_aborted, the winner well, and no exception is raised on either side.
TEST(AsErrorCode, TheStoppedSideOfARaceEndsWithAnAbortedCodeAndNothingIsThrown) {
  struct Case {
    const char* name;
    bool notified;  // a wake-up was given before the wait
    bool simulated;  // the sleep runs on simulated time rather than the steady clock
    std::size_t first;
  };
  const Case cases[] = {
      {"the sleep ends first and stops the wait", false, false, 1},
      {"the wake-up ends first and stops the sleep", true, false, 0},
      {"the simulated sleep ends first", false, true, 1},
      {"the wake-up ends before the simulated sleep", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::io_context io;
    test::SimClock simulated(io);
    SteadyClock steady;
    Clock& clock = c.simulated ? static_cast<Clock&>(simulated) : steady;
    Wake wake;
    const auto seen = wake.changes();
    if (c.notified) wake.notify_one();
    // The steady sleep that must lose is an hour long; the one that must win is already due.
    const auto at = c.notified ? clock.now() + 1h : clock.now();
    const auto before = test::caught_exceptions();
    auto waited = wake.wait_since(seen, as_error_code);
    auto slept = clock.sleep_until(at, as_error_code);
    auto raced = race(std::move(waited), std::move(slept));
    const auto ended = test::run_to_end(io, std::move(raced));
    EXPECT_EQ(test::caught_exceptions() - before, 0u);
    EXPECT_EQ(ended.first, c.first);
    const std::optional<error_code>& winner = c.first == 0 ? ended.a : ended.b;
    const std::optional<error_code>& loser = c.first == 0 ? ended.b : ended.a;
    ASSERT_TRUE(winner && loser);
    EXPECT_EQ(*winner, error_code{});
    EXPECT_EQ(*loser, error_code(net::error::operation_aborted));
  }
}

// One wait on a wake-up that also ends at a deadline, on the steady clock and on simulated time: woken, timed out
// or stopped, each as a value and with nothing thrown. A wait that its deadline ended is gone from the wake-up,
// so a later notify_one is kept for the next wait rather than given to it.
TEST(AsErrorCode, AWaitForAWakeUpUntilADeadlineEndsWokenTimedOutOrStopped) {
  enum class Then { nothing, notify, stop };
  struct Case {
    const char* name;
    bool notified;  // a wake-up was given before the wait
    Then then;  // what comes once the wait has begun
    Clock::duration deadline;
    error_code ended;
    bool steady_only = false;  // the order it depends on is the steady clock's one wait's own
  };
  const Case cases[] = {
      {"a wake-up kept from before the wait", true, Then::nothing, 1h, {}},
      {"a wake-up before the deadline", false, Then::notify, 1h, {}},
      {"the deadline passes", false, Then::nothing, 20ms, net::error::timed_out},
      {"a deadline already past", false, Then::nothing, -1s, net::error::timed_out},
      {"a wake-up as a past deadline comes is not lost", false, Then::notify, -1s, {}, true},
      {"stopped", false, Then::stop, 1h, net::error::operation_aborted},
  };
  for (const bool simulated_time : {false, true}) {
    for (const auto& c : cases) {
      if (simulated_time && c.steady_only) continue;
      SCOPED_TRACE(std::string(c.name) + (simulated_time ? ", simulated" : ", steady"));
      net::io_context io;
      test::SimClock simulated(io);
      SteadyClock steady;
      Clock& clock = simulated_time ? static_cast<Clock&>(simulated) : steady;
      Wake wake;
      net::cancellation_signal stop;
      const auto seen = wake.changes();
      if (c.notified) wake.notify_one();
      const auto until = clock.now() + c.deadline;
      const auto before = test::caught_exceptions();
      std::optional<error_code> ended;
      net::co_spawn(
          io,
          [&]() -> net::awaitable<void> {
            auto waited = clock.wait_since(wake, seen, until, as_error_code);
            ended = co_await std::move(waited);
          },
          net::bind_cancellation_slot(stop.slot(), [](std::exception_ptr) {}));
      // Runs after the task's first step, queued before it, has begun the wait.
      net::post(io, [&] {
        if (c.then == Then::notify) wake.notify_one();
        if (c.then == Then::stop) stop.emit(net::cancellation_type::terminal);
      });
      if (simulated_time) {
        simulated.run_for(2h);
      } else {
        io.restart();
        io.run();
      }
      EXPECT_EQ(test::caught_exceptions() - before, 0u);
      EXPECT_EQ(ended, c.ended);
      if (c.ended != net::error::timed_out) continue;
      wake.notify_one();
      auto next = net::co_spawn(io, wake.wait_since(wake.changes(), as_error_code), net::use_future);
      io.restart();
      io.poll();
      ASSERT_EQ(next.wait_for(0s), std::future_status::ready) << "the kept wake-up ends the next wait";
      EXPECT_EQ(next.get(), error_code{});
    }
  }
}

// A task cancelled before it waits does not wait, in either form: the error-code form says so as a value, the
// other throws it. (The task lets its awaits go on after the cancellation, as Asio would otherwise throw at the
// first of them already.)
TEST(AsErrorCode, ATaskCancelledBeforeItsWaitDoesNotWait) {
  net::io_context io;
  SteadyClock clock;
  Wake wake;
  net::cancellation_signal stop;
  std::optional<error_code> woken, slept;
  bool thrown = false;
  net::co_spawn(
      io,
      [&]() -> net::awaitable<void> {
        co_await net::this_coro::throw_if_cancelled(false);
        stop.emit(net::cancellation_type::terminal);
        auto waited = wake.wait_since(wake.changes(), as_error_code);
        woken = co_await std::move(waited);
        auto sleep = clock.sleep_until(clock.now() + 1h, as_error_code);
        slept = co_await std::move(sleep);
        try {
          auto plain = clock.sleep_until(clock.now() + 1h);
          co_await std::move(plain);
        } catch (const boost::system::system_error& e) {
          thrown = e.code() == net::error::operation_aborted;
        }
      },
      net::bind_cancellation_slot(stop.slot(), [](std::exception_ptr) {}));
  io.run();
  EXPECT_EQ(woken, error_code(net::error::operation_aborted));
  EXPECT_EQ(slept, error_code(net::error::operation_aborted));
  EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace varno::async
