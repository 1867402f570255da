#include "async/blocking.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <future>
#include <latch>
#include <memory>

#include "async/testing/run.h"

namespace varno::async {
namespace {

namespace net = boost::asio;

// Holds every thread of the blocking pool (Asio's system pool, two threads a processor) until released, as calls
// that wait long on other programs may.
class HeldPool {
 public:
  HeldPool() : released_(release_.get_future().share()) {
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::ptrdiff_t threads = processors > 0 ? 2 * processors : 2;
    auto arrived = std::make_shared<std::latch>(threads);
    for (std::ptrdiff_t i = 0; i < threads; ++i)
      net::post(net::system_executor(), [arrived, released = released_] {
        arrived->count_down();
        released.wait();
      });
    arrived->wait();
  }
  HeldPool(const HeldPool&) = delete;
  HeldPool& operator=(const HeldPool&) = delete;
  ~HeldPool() { release(); }

  void release() {
    if (!released_now_) release_.set_value();
    released_now_ = true;
  }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_;
  bool released_now_ = false;
};

TEST(Blocking, ACallOnThePoolWaitsWhileEveryPoolThreadIsHeld) {
  HeldPool held;
  net::io_context io;
  std::optional<int> answer;
  net::co_spawn(
      io, [&]() -> net::awaitable<void> { answer = co_await run_blocking([] { return 7; }); }, net::detached);
  io.poll();
  EXPECT_FALSE(answer) << "no pool thread was free to make the call";
  held.release();
  io.restart();
  io.run();
  EXPECT_EQ(answer, 7);
}

TEST(Blocking, ACallOnAThreadOfItsOwnAnswersWhileEveryPoolThreadIsHeld) {
  HeldPool held;
  net::io_context io;
  const int answer = test::run_to_end(io, [] -> net::awaitable<int> {
    int answer = 0;
    std::jthread thread;
    co_await run_on_thread(thread, "varno-test", [&answer] { answer = 7; });
    co_return answer;
  }());
  EXPECT_EQ(answer, 7);
}

}  // namespace
}  // namespace varno::async
