#pragma once
// Wakes every task that is waiting at that moment; keeps no wake-up for tasks that wait later, so a waiter
// looks at the state it waits for before it starts waiting. notify_all may be called from any thread.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <memory>
#include <mutex>
#include <vector>

namespace varno::session {

class WakeAll {
 public:
  void notify_all();
  // True when woken; false when the wait was cancelled.
  [[nodiscard]] boost::asio::awaitable<bool> wait();

 private:
  // One channel per wait, with room for the one wake-up: a wake-up that comes between registering and
  // starting to receive is kept in the channel, not lost. The waiting task owns its channel, so a task
  // destroyed while it waits takes its channel with it.
  using Waiter = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  std::mutex lock_;
  std::vector<std::weak_ptr<Waiter>> waiters_;
};

}  // namespace varno::session
