#include "session/running/session_activity.h"

namespace varno::session::inline running {

void SessionActivity::note() {
  {
    std::lock_guard guard(lock_);
    const auto now = clock_->now();
    if (last_sent_ && now - *last_sent_ < session_active_every) return;
    last_sent_ = now;
  }
  v1::SessionActive active;
  active.set_join_id(join_id_);
  (void)sender_.send_notice(std::move(active));
}

}  // namespace varno::session::running
