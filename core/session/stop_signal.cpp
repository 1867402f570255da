#include "session/stop_signal.h"

namespace varno::session {

void StopSignal::raise() {
  stop_flag_->raise();
  wake_.notify_all();
}

void StopSignal::order_update(std::string version) {
  {
    std::lock_guard guard(order_lock_);
    update_order_ = std::move(version);
  }
  wake_.notify_all();
}

boost::asio::awaitable<bool> StopSignal::wait(std::function<bool()> done) {
  // Counted before the look, so that a raise between the look and the wait still wakes it.
  const auto seen = wake_.changes();
  if (done()) co_return true;
  auto woken = wake_.wait_since(seen);
  co_return co_await std::move(woken);
}

std::optional<std::string> StopSignal::update_order() const {
  std::lock_guard guard(order_lock_);
  return update_order_;
}

}  // namespace varno::session
