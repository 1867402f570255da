#pragma once
// A first-in first-out queue between tasks and threads, bounded, with a close. Any method may be called from
// any thread. Pushing waits for room (push) or gives up at once (try_push); taking waits for an item (pop) or
// looks without waiting (try_pop, take_all). Once closed, pushes fail and takers still get every item queued
// before it, then the end. A cancelled wait ends with operation_aborted, as Asio's operations do; it takes
// nothing and loses nothing: an item is only ever moved out by the call that returns it. Each item wakes one waiting taker, the longest waiting first; the order is not
// strict: a pop that comes meanwhile takes the item at once, and the woken taker waits again at the back. A task
// that waits with ready() instead of pop() must be the queue's only taker.
#include <boost/asio/awaitable.hpp>

#include <concepts>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "async/wake.h"

namespace varno::async {

template <class T>
class Queue {
 public:
  static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

  explicit Queue(std::size_t capacity = unbounded) : capacity_(capacity) {}
  // `watcher` is notified (notify_one) with every item and at the close as well: one task can then wait for
  // several queues on that one Wake and look at each with try_pop when it wakes.
  Queue(std::size_t capacity, std::shared_ptr<Wake> watcher) : capacity_(capacity), watcher_(std::move(watcher)) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // False when the queue is full or closed; the item is then left where it was.
  [[nodiscard]] bool try_push(T&& item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_ || items_.size() >= capacity_) return false;
      items_.push_back(std::move(item));
    }
    items_ready_.notify_one();
    if (watcher_) watcher_->notify_one();
    return true;
  }
  // Queues the item even past the bound; false only once the queue is closed. For a small item that must follow
  // what is queued and cannot wait, such as the end mark of something dropped.
  [[nodiscard]] bool push_past_bound(T&& item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    items_ready_.notify_one();
    if (watcher_) watcher_->notify_one();
    return true;
  }
  [[nodiscard]] bool try_push(const T& item)
    requires std::copy_constructible<T>
  {
    T copy = item;
    return try_push(std::move(copy));
  }

  // Waits for room. False, with the item dropped, once the queue is closed.
  [[nodiscard]] boost::asio::awaitable<bool> push(T item) {
    bool pushed = try_push(std::move(item));
    while (!pushed && !closed()) {
      auto room = room_.wait_until([this] {
        std::lock_guard lock(mutex_);
        return closed_ || items_.size() < capacity_;
      });
      co_await std::move(room);
      pushed = try_push(std::move(item));
    }
    co_return pushed;
  }

  // The next item, or nothing once the queue is closed and empty.
  [[nodiscard]] boost::asio::awaitable<std::optional<T>> pop() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (!items_.empty()) co_return take_front_locked();
        if (closed_) co_return std::nullopt;
      }
      auto came = ready();
      co_await std::move(came);
    }
  }

  [[nodiscard]] std::optional<T> try_pop() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return take_front_locked();
  }

  // Every queued item, in arrival order.
  [[nodiscard]] std::vector<T> take_all() {
    std::vector<T> all;
    {
      std::lock_guard lock(mutex_);
      all.assign(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
      items_.clear();
    }
    room_.notify_all();
    return all;
  }

  // Completes once an item waits or the queue is closed.
  [[nodiscard]] boost::asio::awaitable<void> ready() {
    return items_ready_.wait_until([this] {
      std::lock_guard lock(mutex_);
      return closed_ || !items_.empty();
    });
  }

  // Wakes every task waiting on either side.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    items_ready_.notify_all();
    room_.notify_all();
    if (watcher_) watcher_->notify_one();
  }

  [[nodiscard]] bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  // Closed, and every item taken.
  [[nodiscard]] bool ended() {
    std::lock_guard lock(mutex_);
    return closed_ && items_.empty();
  }
  [[nodiscard]] std::size_t size() {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  T take_front_locked() {
    T item = std::move(items_.front());
    items_.pop_front();
    room_.notify_all();
    return item;
  }

  std::mutex mutex_;
  std::deque<T> items_;
  bool closed_ = false;
  const std::size_t capacity_;
  Wake items_ready_;
  Wake room_;
  const std::shared_ptr<Wake> watcher_;
};

}  // namespace varno::async
