#pragma once
// A first-in first-out queue between threads and a task that never loses an item to a cancelled wait: pushing
// never waits, the task takes items without waiting and waits only for a wake-up, then looks again.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "media/notifier.h"

namespace varno {

template <class T>
class WakeQueue {
 public:
  explicit WakeQueue(boost::asio::any_io_executor executor,
                     std::size_t capacity = std::numeric_limits<std::size_t>::max())
      : wake_(executor), capacity_(capacity) {}

  // False, and the item dropped, when the queue is full or closed.
  [[nodiscard]] bool try_push(T item) {
    {
      std::lock_guard guard(lock_);
      if (closed_ || items_.size() >= capacity_) return false;
      items_.push_back(std::move(item));
    }
    wake_.notify();
    return true;
  }

  // The takers see the end once the queue is closed and empty.
  void close() {
    {
      std::lock_guard guard(lock_);
      closed_ = true;
    }
    wake_.notify();
  }

  [[nodiscard]] std::optional<T> try_pop() {
    std::lock_guard guard(lock_);
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  // Every waiting item, in arrival order.
  [[nodiscard]] std::vector<T> take_all() {
    std::lock_guard guard(lock_);
    std::vector<T> all(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.clear();
    return all;
  }

  [[nodiscard]] bool ended() {
    std::lock_guard guard(lock_);
    return closed_ && items_.empty();
  }

  // Completes after a push or a close since the last wait; the caller then looks again.
  [[nodiscard]] boost::asio::awaitable<void> wait() { return wake_.wait(); }

 private:
  Notifier wake_;
  std::mutex lock_;
  std::deque<T> items_;
  std::size_t capacity_;
  bool closed_ = false;
};

}  // namespace varno
