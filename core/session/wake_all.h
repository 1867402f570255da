#pragma once
// Wakes every task that is waiting at that moment and keeps no wake-up for tasks that wait later. A waiter
// names the state it waits for, which is looked at only once the waiter can no longer miss a wake-up: a change
// made between a look of the caller's own and the start of its wait would otherwise be lost. notify_all may
// be called from any thread.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varno::session {

class WakeAll {
 public:
  void notify_all();
  // True at once when `done` holds, else true at the next wake-up; false when the wait was cancelled.
  [[nodiscard]] boost::asio::awaitable<bool> wait(std::function<bool()> done);

 private:
  // One channel per wait, with room for the one wake-up: a wake-up that comes between registering and
  // starting to receive is kept in the channel, not lost. The waiting task owns its channel, so a task
  // destroyed while it waits takes its channel with it.
  using Waiter = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  void forget(const std::shared_ptr<Waiter>& waiter);

  std::mutex lock_;
  std::vector<std::weak_ptr<Waiter>> waiters_;
};

}  // namespace varno::session
