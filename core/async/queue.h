#pragma once
// A first-in first-out queue between tasks and threads, bounded, with a close. Any method may be called from
// any thread. Pushing waits for room (push) or gives up at once (try_push); taking waits for an item (pop) or
// looks without waiting (try_pop, take_all). Once closed, pushes fail and takers still get every item queued
// before it, then the end. A cancelled wait ends with operation_aborted, as Asio's operations do; it takes
// nothing and loses nothing: an item is only ever moved out by the call that returns it. Each item wakes one waiting taker, the longest waiting first; the order is not
// strict: a pop that comes meanwhile takes the item at once, and the woken taker waits again at the back. A task
// that waits with ready() instead of pop() must be the queue's only taker.
//
// Takers whose tasks may start in another order than they asked take a Turn where the order is known, and
// pop_in_turn serves turns strictly in the order they were taken. Such takers must be the queue's only ones.
#include <boost/asio/awaitable.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "async/wake.h"

namespace varno::async {

template <class T>
class Queue {
 public:
  static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

  // A place in the line of takers. One dropped unserved (its wait cancelled, or never begun) gives way to the
  // next; a turn must not outlive its queue.
  class Turn {
   public:
    Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)), number_(other.number_) {}
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (queue_) queue_->leave_turn(number_);
    }

   private:
    friend class Queue;
    Turn(Queue* queue, std::uint64_t number) : queue_(queue), number_(number) {}

    Queue* queue_;
    std::uint64_t number_;
  };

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
    turns_.notify_all();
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
    turns_.notify_all();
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

  [[nodiscard]] Turn take_turn() {
    std::lock_guard lock(mutex_);
    return Turn(this, turns_taken_++);
  }

  // What pop gives, once every turn taken before this one was served or dropped.
  [[nodiscard]] boost::asio::awaitable<std::optional<T>> pop_in_turn(Turn turn) {
    const std::uint64_t mine = turn.number_;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (turn_served_ == mine && (closed_ || !items_.empty())) {
          std::optional<T> item;
          if (!items_.empty()) item = take_front_locked();
          turn.queue_ = nullptr;
          next_turn_locked();
          co_return item;
        }
      }
      auto came = turns_.wait_until([this, mine] {
        std::lock_guard lock(mutex_);
        return turn_served_ == mine && (closed_ || !items_.empty());
      });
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
    turns_.notify_all();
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

  void leave_turn(std::uint64_t number) {
    std::lock_guard lock(mutex_);
    if (number == turn_served_) {
      next_turn_locked();
    } else {
      turns_left_.insert(number);
    }
  }
  // The turn being served is done: the next one that was not dropped comes.
  void next_turn_locked() {
    ++turn_served_;
    while (turns_left_.erase(turn_served_) > 0) ++turn_served_;
    turns_.notify_all();
  }

  std::mutex mutex_;
  std::deque<T> items_;
  bool closed_ = false;
  const std::size_t capacity_;
  Wake items_ready_;
  Wake room_;
  std::uint64_t turns_taken_ = 0;
  std::uint64_t turn_served_ = 0;
  std::set<std::uint64_t> turns_left_;  // dropped before their turn came
  Wake turns_;
  const std::shared_ptr<Wake> watcher_;
};

}  // namespace varno::async
