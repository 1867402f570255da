#pragma once
// Simulated time for tests of the video loops: everything runs on one io_context; time stands still while any
// handler is ready and then jumps to the earliest sleeper's deadline. Runs are fast and repeat exactly.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <map>
#include <memory>

#include "media/media_clock.h"

namespace varno::test {

class SimMediaClock : public MediaClock {
 public:
  explicit SimMediaClock(boost::asio::io_context& io) : io_(io) {}

  Clock::time_point now() const override { return now_; }

  boost::asio::awaitable<void> sleep_until(Clock::time_point at) override {
    if (at <= now_) co_return;
    // A sleeper whose wait was cancelled stays listed; waking it later does nothing.
    auto wake = std::make_shared<Wake>(io_.get_executor(), 1);
    sleepers_.emplace(at, wake);
    (void)co_await wake->async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
  }

  // Runs every ready handler, then moves time to the next deadline and wakes its sleepers, until `until`.
  void run_until(Clock::time_point until) {
    for (;;) {
      io_.restart();
      io_.poll();
      if (sleepers_.empty() || sleepers_.begin()->first > until) {
        now_ = std::max(now_, until);
        io_.restart();
        io_.poll();
        return;
      }
      now_ = sleepers_.begin()->first;
      while (!sleepers_.empty() && sleepers_.begin()->first <= now_) {
        (void)sleepers_.begin()->second->try_send(boost::system::error_code{});
        sleepers_.erase(sleepers_.begin());
      }
    }
  }

  void run_for(Clock::duration span) { run_until(now_ + span); }

 private:
  using Wake = boost::asio::experimental::channel<void(boost::system::error_code)>;

  boost::asio::io_context& io_;
  Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
  std::multimap<Clock::time_point, std::shared_ptr<Wake>> sleepers_;
};

}  // namespace varno::test
