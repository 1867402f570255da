#pragma once
// The time source of loops that wait for instants: the monotonic clock and a sleep on it. Loops take a clock
// so that tests can run them on simulated time. The steady clock may be used from any thread; a sleep resumes on
// the sleeping task's executor. A cancelled wait ends with operation_aborted, as Asio's operations do: thrown, or
// given as a value by the form that takes as_error_code. A loop that waits for work until its next instant waits
// on its wake-up through the clock, so that the deadline keeps to the clock's time.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <cstdint>
#include <tuple>

#include "async/as_error_code.h"
#include "async/wake.h"

namespace varno::async {

// A pause of the real clock.
inline boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, duration);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

class Clock {
 public:
  using Base = std::chrono::steady_clock;
  using time_point = Base::time_point;
  using duration = Base::duration;

  virtual ~Clock() = default;
  [[nodiscard]] virtual time_point now() const = 0;
  // Completes once `at` has come.
  [[nodiscard]] boost::asio::awaitable<void> sleep_until(time_point at) {
    auto slept = sleep_until(at, as_error_code);
    const auto ended = co_await std::move(slept);
    if (ended) throw boost::system::system_error(ended);
  }
  // The same, ending with operation_aborted as a value, not thrown, when the task is cancelled.
  [[nodiscard]] virtual boost::asio::awaitable<boost::system::error_code> sleep_until(time_point at, AsErrorCode) = 0;
  // Wake::wait_since with a deadline on this clock: no error when a change came after `seen`, timed_out once
  // `until` has come, operation_aborted when the task is cancelled.
  [[nodiscard]] virtual boost::asio::awaitable<boost::system::error_code> wait_since(Wake& wake, std::uint64_t seen,
                                                                                     time_point until,
                                                                                     AsErrorCode) = 0;
};

class SteadyClock final : public Clock {
 public:
  using Clock::sleep_until;

  time_point now() const override { return Base::now(); }
  boost::asio::awaitable<boost::system::error_code> sleep_until(time_point at, AsErrorCode) override {
    namespace net = boost::asio;
    // A task already cancelled does not wait: awaiting the timer would throw.
    const auto state = co_await net::this_coro::cancellation_state;
    if (state.cancelled() != net::cancellation_type::none) co_return net::error::operation_aborted;
    net::steady_timer timer(co_await net::this_coro::executor, at);
    auto waited = timer.async_wait(net::as_tuple(net::use_awaitable));
    const auto outcome = co_await std::move(waited);
    co_return std::get<0>(outcome);
  }
  boost::asio::awaitable<boost::system::error_code> wait_since(Wake& wake, std::uint64_t seen, time_point until,
                                                               AsErrorCode) override {
    return wake.wait_since(seen, until, as_error_code);
  }
};

}  // namespace varno::async
