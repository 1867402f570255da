#pragma once
// Exclusive use of something by one task at a time, waited for without blocking a thread, also across waits of
// its own (network, timers): a channel's write half, a handle's reading side, a share's stage. Any method may be
// called from any thread; waiters are served in no particular order. A cancelled wait ends with operation_aborted,
// as Asio's operations do, holding nothing.
#include <boost/asio/awaitable.hpp>

#include <mutex>
#include <optional>
#include <utility>

#include "async/wake.h"

namespace varno::async {

class Lock {
 public:
  // Proof of holding the lock; dropping it lets the next waiter in.
  class Held {
   public:
    explicit Held(Lock& lock) : lock_(&lock) {}
    Held(Held&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Held& operator=(Held&&) = delete;
    ~Held() {
      if (lock_) lock_->release();
    }

   private:
    Lock* lock_;
  };

  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // Nothing when the lock is held.
  [[nodiscard]] std::optional<Held> try_lock() {
    std::lock_guard guard(mutex_);
    if (held_) return std::nullopt;
    held_ = true;
    return Held(*this);
  }

  [[nodiscard]] boost::asio::awaitable<Held> lock() {
    std::optional<Held> held;
    auto taken = freed_.wait_until([&] {
      auto now = try_lock();
      if (!now) return false;
      held.emplace(std::move(*now));
      return true;
    });
    co_await std::move(taken);
    co_return std::move(*held);
  }

 private:
  void release() {
    {
      std::lock_guard guard(mutex_);
      held_ = false;
    }
    // Every waiter looks again: one that was woken and then cancelled must not keep the others waiting.
    freed_.notify_all();
  }

  std::mutex mutex_;
  bool held_ = false;
  Wake freed_;
};

}  // namespace varno::async
