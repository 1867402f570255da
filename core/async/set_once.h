#pragma once
// A value that is set once and then read by anyone: the first set wins, later ones are refused. Any method may
// be called from any thread; any number of tasks may wait for the value. A cancelled wait ends with
// operation_aborted, as Asio's operations do.
#include <boost/asio/awaitable.hpp>

#include <mutex>
#include <optional>

#include "async/wake.h"

namespace varno::async {

template <class T>
class SetOnce {
 public:
  SetOnce() = default;
  SetOnce(const SetOnce&) = delete;
  SetOnce& operator=(const SetOnce&) = delete;

  // False, with the value dropped, when a value was set already.
  bool set(T value) {
    {
      std::lock_guard guard(lock_);
      if (value_) return false;
      value_ = std::move(value);
    }
    set_.notify_all();
    return true;
  }

  // A copy of the value, or nothing while it is not set.
  [[nodiscard]] std::optional<T> get() const {
    std::lock_guard guard(lock_);
    return value_;
  }

  // A copy of the value once it is set.
  [[nodiscard]] boost::asio::awaitable<T> wait() {
    for (;;) {
      if (auto value = get()) co_return std::move(*value);
      auto set = set_.wait_until([this] { return get().has_value(); });
      co_await std::move(set);
    }
  }

 private:
  mutable std::mutex lock_;
  std::optional<T> value_;
  Wake set_;
};

}  // namespace varno::async
