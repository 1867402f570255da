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

std::optional<std::string> StopSignal::update_order() const {
  std::lock_guard guard(order_lock_);
  return update_order_;
}

}  // namespace varno::session
