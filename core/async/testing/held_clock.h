#pragma once
// A clock that stands still: its sleeps end only when they are cancelled. A test that must see one attempt win
// holds the others back on it, whatever the machine's speed, where a short real wait could run out first.
// Usable from any thread.
#include <cstdint>

#include "async/clock.h"
#include "async/wake.h"

namespace varno::test {

class HeldClock final : public async::Clock {
 public:
  using async::Clock::sleep_until;

  time_point now() const override { return time_point{}; }

  boost::asio::awaitable<boost::system::error_code> sleep_until(time_point, async::AsErrorCode) override {
    async::Wake never;
    auto stopped = never.wait_since(never.changes(), async::as_error_code);
    co_return co_await std::move(stopped);
  }

  boost::asio::awaitable<boost::system::error_code> wait_since(async::Wake& wake, std::uint64_t seen, time_point,
                                                               async::AsErrorCode) override {
    return wake.wait_since(seen, async::as_error_code);
  }
};

}  // namespace varno::test
