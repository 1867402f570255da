#include "media/video_requests.h"

#include <utility>

namespace varno::media {

void RefineSlot::set(share::v1::RefineRequest request) {
  std::lock_guard guard(lock_);
  request_ = std::move(request);
  if (wake_) wake_->signal();
}

void RefineSlot::wake_on_change(std::shared_ptr<const async::ThreadWake> wake) {
  std::lock_guard guard(lock_);
  wake_ = std::move(wake);
}

std::optional<share::v1::RefineRequest> RefineSlot::take() {
  std::lock_guard guard(lock_);
  return std::exchange(request_, std::nullopt);
}

}  // namespace varno::media
