#pragma once
// Wakes tasks that wait for a change of some state guarded by the caller's own lock. Tasks may run on
// different threads. A notify given while nobody waits is kept for the next wait, so a task that checked the
// state and then waits never misses a change made in between.
//
// Built on a timer per wait rather than on Asio's channels: in Boost 1.81 a cancelled channel wait can leave
// the channel refusing the next message, and channels leave dangling state behind when their io_context
// shuts down.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <deque>
#include <memory>
#include <mutex>

namespace varno {

class AsyncSignal {
 public:
  // Wakes the longest-waiting task, or the next task to wait.
  void notify();
  // Wakes every waiting task, and the next task to wait.
  void notify_all();
  // True when woken; false when the wait was cancelled (a notify that raced the cancellation is passed on).
  [[nodiscard]] boost::asio::awaitable<bool> wait();

 private:
  struct Waiter {
    explicit Waiter(boost::asio::any_io_executor executor) : timer(executor) {}
    boost::asio::steady_timer timer;
    bool notified = false;
  };

  void notify_locked();

  std::mutex mutex_;
  std::deque<std::shared_ptr<Waiter>> waiters_;
  bool pending_ = false;
};

}  // namespace varno
