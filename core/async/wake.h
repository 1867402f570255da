#pragma once
// Wakes tasks that wait for a change of some state the caller guards itself. notify_one and notify_all may be
// called from any thread; a waiter is resumed on its own executor.
//
// notify_one wakes one waiter, or keeps the wake-up for the next wait when nobody waits: the form for one
// waiting task. notify_all wakes every task waiting at that moment and keeps nothing for later ones. Every
// notification counts as a change, and wait_until (or wait_since with a count taken before looking) never
// misses a change made between the waiter's look at its state and the start of its wait. A cancelled wait ends
// with operation_aborted, as Asio's operations do, also when the task was cancelled before it began.
//
// A wait may also end at a deadline of the steady clock, without a race against a sleep: a loop that waits for
// work or its next tick, many times a second, then pays for one wait rather than two and the race between them.
//
// Written on a list of handlers rather than on Asio's channels: in Boost 1.81 a cancelled channel wait can
// leave the channel refusing the next message, and channels leave dangling state behind when their io_context
// shuts down.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/recycling_allocator.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <tuple>

#include "async/as_error_code.h"

namespace varno::async {

class Wake {
 public:
  Wake() = default;
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  // Wakes the longest-waiting task, or keeps the wake-up for the next task to wait.
  void notify_one();
  // Wakes every task waiting now; keeps nothing for tasks that wait later.
  void notify_all();
  // The number of notifications so far, to be handed to wait_since.
  [[nodiscard]] std::uint64_t changes();

  // Ends at the next wake-up, or at once on one kept for it.
  [[nodiscard]] boost::asio::awaitable<void> wait();
  // The same, and at once when a notification came after changes() gave `seen`.
  [[nodiscard]] boost::asio::awaitable<void> wait_since(std::uint64_t seen);
  // The same, ending with operation_aborted as a value, not thrown, when the task is cancelled.
  [[nodiscard]] boost::asio::awaitable<boost::system::error_code> wait_since(std::uint64_t seen, AsErrorCode);
  // The same, also ending with timed_out once the steady clock reaches `until`. Loops that take a clock wait
  // through Clock::wait_since, which keeps to the clock's own time.
  [[nodiscard]] boost::asio::awaitable<boost::system::error_code> wait_since(
      std::uint64_t seen, std::chrono::steady_clock::time_point until, AsErrorCode);
  // Ends once `done` holds, looked at first and after every change.
  template <class Done>
  [[nodiscard]] boost::asio::awaitable<void> wait_until(Done done) {
    for (auto seen = changes(); !done(); seen = changes()) {
      auto next = wait_since(seen);
      co_await std::move(next);
    }
  }

 private:
  struct Parked;
  struct Waiter {
    Waiter(std::weak_ptr<Parked> p, boost::asio::any_io_executor e) : parked(std::move(p)), executor(std::move(e)) {}
    std::weak_ptr<Parked> parked;  // where the waiting task's handler is parked
    boost::asio::any_io_executor executor;  // the handler's; the parked timer's wait counts as its work
    boost::asio::cancellation_slot slot;
  };
  class Unpark;
  using Waiters = std::list<std::shared_ptr<Waiter>, boost::asio::recycling_allocator<std::shared_ptr<Waiter>>>;

  // The waiters and the count of changes, kept alive by every wait, parked or resuming, and every waiter's
  // cancellation as well as by this object: a deadline or a cancellation that comes after a wake-up took its
  // waiter, or a wake-up that a cancelled waiter passes on, still finds them when another woken task has destroyed
  // this object meanwhile.
  struct List {
    bool unlist(const std::shared_ptr<Waiter>& waiter);
    void cancel(const std::weak_ptr<Waiter>& waiter);
    void notify_one();

    std::mutex mutex;
    Waiters waiters;
    bool pending = false;
    std::uint64_t changes = 0;
  };

  boost::asio::awaitable<std::tuple<boost::system::error_code>> wait_once(
      std::uint64_t seen, std::chrono::steady_clock::time_point until);
  void start_wait(boost::asio::any_completion_handler<void(boost::system::error_code)> handler,
                  boost::asio::any_io_executor executor, boost::asio::cancellation_slot slot, std::uint64_t seen,
                  std::chrono::steady_clock::time_point until);
  static void complete(std::shared_ptr<Waiter> waiter, boost::system::error_code outcome);

  std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace varno::async
