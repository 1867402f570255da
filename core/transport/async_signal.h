#pragma once
// Wakes tasks that wait for a change of some state guarded by the caller's own lock. Tasks may run on
// different threads. A notify given while nobody waits is kept for the next wait, so a task that checked the
// state and then waits never misses a change made in between.
//
// Written instead of using Asio's channels: in Boost 1.81 a cancelled channel wait can leave the channel
// refusing the next message, and channels leave dangling state behind when their io_context shuts down.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <list>
#include <memory>
#include <mutex>

namespace varno {

class AsyncSignal {
 public:
  AsyncSignal() = default;
  AsyncSignal(const AsyncSignal&) = delete;
  AsyncSignal& operator=(const AsyncSignal&) = delete;

  // Wakes the longest-waiting task, or the next task to wait.
  void notify();
  // Wakes every waiting task, and the next task to wait.
  void notify_all();
  // True when woken; false when the wait was cancelled.
  [[nodiscard]] boost::asio::awaitable<bool> wait();

 private:
  struct Waiter {
    // Built in place: Boost 1.81's move assignment of any_completion_handler recurses without end.
    Waiter(boost::asio::any_completion_handler<void(bool)> h, boost::asio::any_io_executor e)
        : handler(std::move(h)), executor(std::move(e)) {}
    boost::asio::any_completion_handler<void(bool)> handler;
    boost::asio::any_io_executor executor;  // the handler's, with work counted while it waits
    boost::asio::cancellation_slot slot;
  };

  boost::asio::awaitable<bool> wait_once();
  void start_wait(boost::asio::any_completion_handler<void(bool)> handler, boost::asio::any_io_executor executor,
                  boost::asio::cancellation_slot slot);
  void cancel(const std::weak_ptr<Waiter>& waiter);
  static void complete(std::shared_ptr<Waiter> waiter, bool woken);

  std::mutex mutex_;
  std::list<std::shared_ptr<Waiter>> waiters_;
  bool pending_ = false;
};

}  // namespace varno
