#pragma once
// A queue between tasks that may run on different threads. Receivers wait for items; once the queue is
// closed they still take what was queued before they learn that it has ended.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "transport/async_signal.h"

namespace varno {

template <class T>
class AsyncQueue {
 public:
  static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

  explicit AsyncQueue(std::size_t capacity) : capacity_(capacity) {}

  // False when the queue is full or closed; the item is then left untouched.
  [[nodiscard]] bool try_push(T& item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_ || items_.size() >= capacity_) return false;
      items_.push_back(std::move(item));
    }
    ready_.notify();
    return true;
  }

  // Waits for room, then queues the item; false once the queue is closed (the item is then dropped) or the
  // wait was cancelled.
  boost::asio::awaitable<bool> push(T item) {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (closed_) co_return false;
        if (items_.size() < capacity_) {
          items_.push_back(std::move(item));
          lock.unlock();
          ready_.notify();
          co_return true;
        }
      }
      if (!co_await room_.wait()) co_return false;
    }
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
    room_.notify_all();
  }

  // Takes every queued item at once; used to account for what a closed queue still held.
  [[nodiscard]] std::deque<T> take_all() {
    std::deque<T> taken;
    {
      std::lock_guard lock(mutex_);
      taken = std::exchange(items_, {});
    }
    room_.notify_all();
    return taken;
  }

  // The next item, or nothing once the queue is closed and empty (or the wait was cancelled). Concurrent
  // callers each get a different item.
  boost::asio::awaitable<std::optional<T>> pop() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (!items_.empty()) {
          T item = std::move(items_.front());
          items_.pop_front();
          room_.notify_all();
          co_return item;
        }
        if (closed_) co_return std::nullopt;
      }
      if (!co_await ready_.wait()) co_return std::nullopt;
    }
  }

 private:
  std::mutex mutex_;
  std::deque<T> items_;
  bool closed_ = false;
  std::size_t capacity_;
  AsyncSignal ready_;
  AsyncSignal room_;  // for pushers waiting for room
};

}  // namespace varno
