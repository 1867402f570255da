#pragma once
// Wakes tasks that wait for a change of some state the caller guards itself. notify_one and notify_all may be
// called from any thread; a waiter is resumed on its own executor. A wake-up given while nobody waits is kept
// for the next wait, so a task that looked at the state and then waits never misses a change made in between;
// waiters therefore look at their state again after every wake-up (a kept wake-up may be stale). Only one
// wake-up is kept, so where several tasks may look and then wait at once, they wait with wait_until: it notes the
// notify_all calls made since it last looked, and a notify_all it has not seen ends its wait at once.
//
// Written on a list of handlers rather than on Asio's channels: in Boost 1.81 a cancelled channel wait can
// leave the channel refusing the next message, and channels leave dangling state behind when their io_context
// shuts down.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace varno::async {

class Wake {
 public:
  Wake() = default;
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  // Wakes the longest-waiting task, or keeps the wake-up for the next task to wait.
  void notify_one();
  // Wakes every waiting task, and keeps a wake-up for the next task to wait.
  void notify_all();
  // True when woken; false when the wait was cancelled (also when the task was cancelled before it began).
  [[nodiscard]] boost::asio::awaitable<bool> wait();
  // True once `done` holds, looked at first and after every wake-up; false when the wait was cancelled.
  template <class Done>
  [[nodiscard]] boost::asio::awaitable<bool> wait_until(Done done) {
    bool woken = true;
    while (woken) {
      // Noted before the state is looked at: a notify_all made after the look must end the wait below.
      const auto seen = broadcasts();
      if (done()) break;
      // Each awaitable is named before it is awaited: g++ 12 may destroy a temporary of a co_await expression
      // twice. The kit keeps to that throughout.
      auto next = wait_since(seen);
      woken = co_await std::move(next);
    }
    co_return woken;
  }

 private:
  struct Waiter {
    // Built in place: Boost 1.81's move assignment of any_completion_handler recurses without end.
    Waiter(boost::asio::any_completion_handler<void(bool)> h, boost::asio::any_io_executor e)
        : handler(std::move(h)), executor(std::move(e)) {}
    boost::asio::any_completion_handler<void(bool)> handler;
    boost::asio::any_io_executor executor;  // the handler's, with work counted while it waits
    boost::asio::cancellation_slot slot;
  };

  // The number of notify_all calls so far.
  [[nodiscard]] std::uint64_t broadcasts();
  // As wait(), but ends at once when notify_all was called since the count was `seen`.
  [[nodiscard]] boost::asio::awaitable<bool> wait_since(std::uint64_t seen);
  boost::asio::awaitable<bool> wait_once(std::uint64_t seen);
  void start_wait(boost::asio::any_completion_handler<void(bool)> handler, boost::asio::any_io_executor executor,
                  boost::asio::cancellation_slot slot, std::uint64_t seen);
  void cancel(const std::weak_ptr<Waiter>& waiter);
  static void complete(std::shared_ptr<Waiter> waiter, bool woken);

  std::mutex mutex_;
  std::list<std::shared_ptr<Waiter>> waiters_;
  bool pending_ = false;
  std::uint64_t broadcasts_ = 0;
};

}  // namespace varno::async
