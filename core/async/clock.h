#pragma once
// The time source of loops that wait for instants: the monotonic clock and a sleep on it. Loops take a clock
// so that tests can run them on simulated time. The steady clock may be used from any thread; a sleep resumes on
// the sleeping task's executor. A cancelled wait ends with operation_aborted, as Asio's operations do.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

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
  [[nodiscard]] virtual boost::asio::awaitable<void> sleep_until(time_point at) = 0;
};

class SteadyClock final : public Clock {
 public:
  time_point now() const override { return Base::now(); }
  boost::asio::awaitable<void> sleep_until(time_point at) override {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, at);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
};

}  // namespace varno::async
