#include "media/picture_control.h"

namespace varno::media {

void PictureControl::set_requested_display(std::uint32_t id) {
  std::lock_guard guard(lock_);
  requested_display_ = id;
  changed();
}

void PictureControl::set_paused(bool paused) {
  std::lock_guard guard(lock_);
  paused_ = paused;
  changed();
}

void PictureControl::wake_on_change(std::shared_ptr<const async::ThreadWake> wake) {
  std::lock_guard guard(lock_);
  wake_ = std::move(wake);
}

void PictureControl::changed() const {
  if (wake_) wake_->signal();
}

std::optional<std::uint32_t> PictureControl::requested_display() const {
  std::lock_guard guard(lock_);
  return requested_display_;
}

bool PictureControl::is_paused() const {
  std::lock_guard guard(lock_);
  return paused_;
}

}  // namespace varno::media
