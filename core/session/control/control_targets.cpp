#include "session/control/control_targets.h"

#include <utility>

namespace varno::session::inline control {

std::shared_ptr<varno::media::VideoIdleQueue> VideoIdleSlot::renew() {
  auto fresh = std::make_shared<varno::media::VideoIdleQueue>();
  std::shared_ptr<varno::media::VideoIdleQueue> previous;
  {
    std::lock_guard guard(lock_);
    previous = std::exchange(queue_, fresh);
  }
  if (previous) previous->close();
  return fresh;
}

void VideoIdleSlot::push(std::uint32_t last_frame) {
  std::shared_ptr<varno::media::VideoIdleQueue> queue;
  {
    std::lock_guard guard(lock_);
    queue = queue_;
  }
  if (queue) (void)queue->try_push(last_frame);
}

}  // namespace varno::session::control
