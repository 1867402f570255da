#pragma once
// A stage (a variant whose first alternative is the empty stage) behind an asynchronous lock: a task that locks it may hold it across waits (network, timers,
// notices) while other tasks queue for it. Lock from any thread; the guard unlocks when it goes.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <mutex>
#include <utility>

#include "async/wake.h"

namespace varno::api {

template <class T>
class StageLock {
 public:
  class Guard {
   public:
    explicit Guard(StageLock* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_) owner_->unlock();
    }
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
  };

  explicit StageLock(T value) : value_(std::move(value)) {}
  StageLock(const StageLock&) = delete;
  StageLock& operator=(const StageLock&) = delete;

  // Waits for the lock; a cancelled wait throws, holding nothing.
  [[nodiscard]] boost::asio::awaitable<Guard> lock() {
    auto taken = released_.wait_until([this] { return try_take(); });
    if (!co_await std::move(taken)) throw boost::system::system_error(boost::asio::error::operation_aborted);
    co_return Guard(this);
  }

  // The value without the lock, for an owner that is going away and that no call holds any more.
  [[nodiscard]] T& unguarded() { return value_; }

 private:
  bool try_take() {
    std::lock_guard guard(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard guard(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

  std::mutex mutex_;
  bool held_ = false;
  async::Wake released_;
  T value_;
};

}  // namespace varno::api
