#include "session/control/update_orders.h"

namespace varno::session::inline control {

void UpdateOrders::order(std::string version) {
  {
    std::lock_guard guard(lock_);
    latest_ = std::move(version);
    waiting_ = true;
  }
  changed_.notify_all();
}

void UpdateOrders::close() {
  {
    std::lock_guard guard(lock_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::optional<std::string> UpdateOrders::latest() const {
  std::lock_guard guard(lock_);
  return latest_;
}

std::optional<std::string> UpdateOrders::take_locked() {
  if (closed_ || !waiting_) return std::nullopt;
  waiting_ = false;
  return latest_;
}

boost::asio::awaitable<std::optional<std::string>> UpdateOrders::next() {
  for (;;) {
    // Counted before the look, so that an order or close between the look and the wait still wakes it.
    const auto seen = changed_.changes();
    {
      std::lock_guard guard(lock_);
      if (auto order = take_locked()) co_return order;
      if (closed_) co_return std::nullopt;
    }
    auto woken = changed_.wait_since(seen);
    co_await std::move(woken);
  }
}

}  // namespace varno::session::control
