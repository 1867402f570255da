#pragma once
// Simulated time for tests of loops that take a clock: everything runs on one io_context, on the test's thread;
// time stands still while any handler is ready and then jumps to the earliest sleeper's deadline. Runs are fast
// and repeat exactly.
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "async/clock.h"
#include "async/race.h"
#include "async/wake.h"

namespace varno::test {

class SimClock : public async::Clock {
 public:
  explicit SimClock(boost::asio::io_context& io) : io_(io) {}

  using async::Clock::sleep_until;

  time_point now() const override { return now_; }

  boost::asio::awaitable<boost::system::error_code> sleep_until(time_point at, async::AsErrorCode) override {
    if (at <= now_) co_return boost::system::error_code{};
    ++sleeps_;
    // A sleeper whose wait was cancelled stays listed; waking it later does nothing.
    auto wake = std::make_shared<async::Wake>();
    sleepers_.emplace(at, wake);
    auto woken = wake->wait_since(wake->changes(), async::as_error_code);
    co_return co_await std::move(woken);
  }

  // A race of the wait and a simulated sleep: what the steady clock does in one wait, at a cost no test minds.
  boost::asio::awaitable<boost::system::error_code> wait_since(async::Wake& wake, std::uint64_t seen, time_point until,
                                                               async::AsErrorCode) override {
    auto woken = wake.wait_since(seen, async::as_error_code);
    auto slept = sleep_until(until, async::as_error_code);
    auto raced = async::race(std::move(woken), std::move(slept));
    const auto ended = co_await std::move(raced);
    if (ended.first == 0) co_return *ended.a;
    if (*ended.b) co_return *ended.b;
    co_return boost::asio::error::timed_out;
  }

  // Runs every ready handler, then moves time to the next deadline and wakes its sleepers, until `until`.
  void run_until(time_point until) {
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
        sleepers_.begin()->second->notify_one();
        sleepers_.erase(sleepers_.begin());
      }
    }
  }

  void run_for(duration span) { run_until(now_ + span); }

  // How many sleeps have begun so far: a loop that should rest sets no deadline.
  [[nodiscard]] std::size_t sleeps() const { return sleeps_; }

 private:
  boost::asio::io_context& io_;
  time_point now_ = time_point{} + std::chrono::hours(1);
  std::multimap<time_point, std::shared_ptr<async::Wake>> sleepers_;
  std::size_t sleeps_ = 0;
};

}  // namespace varno::test
