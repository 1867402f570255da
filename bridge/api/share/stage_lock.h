#pragma once
// A stage (a variant whose first alternative is the empty stage) behind an asynchronous lock: a task that locks it
// may hold it across waits (network, timers, notices) while other tasks queue for it. Lock from any thread; the
// guard unlocks when it goes.
#include <boost/asio/awaitable.hpp>

#include <utility>

#include "async/lock.h"

namespace varno::api {

template <class T>
class StageLock {
 public:
  class Guard {
   public:
    Guard(StageLock* owner, async::Lock::Held held) : owner_(owner), held_(std::move(held)) {}
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }
    // Takes the value out, leaving the empty stage (the variant's first alternative) in its place.
    [[nodiscard]] T take() const {
      T out(std::move(owner_->value_));
      owner_->value_.template emplace<0>();
      return out;
    }
    // Puts a new stage in place of the current one.
    template <class Stage>
    void set(Stage stage) const {
      owner_->value_.template emplace<Stage>(std::move(stage));
    }

   private:
    StageLock* owner_;
    async::Lock::Held held_;
  };

  explicit StageLock(T value) : value_(std::move(value)) {}
  StageLock(const StageLock&) = delete;
  StageLock& operator=(const StageLock&) = delete;

  // Waits for the lock; a cancelled wait ends with operation_aborted, holding nothing.
  [[nodiscard]] boost::asio::awaitable<Guard> lock() {
    auto taken = lock_.lock();
    auto held = co_await std::move(taken);
    co_return Guard(this, std::move(held));
  }

  // The value without the lock, for an owner that is going away and that no call holds any more.
  [[nodiscard]] T& unguarded() { return value_; }

 private:
  async::Lock lock_;
  T value_;
};

}  // namespace varno::api
