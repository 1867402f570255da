#include "async/testing/sim_clock.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace varno::test {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

TEST(SimClock, SleepersWakeInDeadlineOrderAtTheirOwnInstant) {
  net::io_context io;
  SimClock clock(io);
  const auto start = clock.now();
  std::vector<std::pair<int, async::Clock::duration>> woke;
  for (const auto& [id, after] : {std::pair{1, 30ms}, std::pair{2, 10ms}, std::pair{3, 20ms}, std::pair{4, 0ms}}) {
    net::co_spawn(
        io,
        [&, id, after]() -> net::awaitable<void> {
          co_await clock.sleep_until(start + after);
          woke.emplace_back(id, clock.now() - start);
        },
        net::detached);
  }
  clock.run_for(25ms);
  EXPECT_EQ(woke, (std::vector<std::pair<int, async::Clock::duration>>{{4, 0ms}, {2, 10ms}, {3, 20ms}}));
  EXPECT_EQ(clock.now() - start, 25ms);
  clock.run_for(1h);
  EXPECT_EQ(woke.back(), (std::pair<int, async::Clock::duration>{1, 30ms}));
}

}  // namespace
}  // namespace varno::test
