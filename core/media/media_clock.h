#pragma once
// The time source of the video sender and receiver loops: the monotonic clock and a sleep on it. The loops take
// it as a part so that tests can run them on simulated time.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

namespace varno {

class MediaClock {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~MediaClock() = default;
  [[nodiscard]] virtual Clock::time_point now() const = 0;
  // Completes once `at` has come; a cancellation ends it early, without an error.
  [[nodiscard]] virtual boost::asio::awaitable<void> sleep_until(Clock::time_point at) = 0;
};

class SteadyMediaClock : public MediaClock {
 public:
  Clock::time_point now() const override { return Clock::now(); }
  boost::asio::awaitable<void> sleep_until(Clock::time_point at) override {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, at);
    (void)co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
};

}  // namespace varno
