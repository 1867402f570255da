#include "host/picture_control.h"

namespace varno {

void PictureControl::set_requested_display(std::uint32_t id) {
  std::lock_guard guard(lock_);
  requested_display_ = id;
}

void PictureControl::set_paused(bool paused) {
  std::lock_guard guard(lock_);
  paused_ = paused;
}

std::optional<std::uint32_t> PictureControl::requested_display() const {
  std::lock_guard guard(lock_);
  return requested_display_;
}

bool PictureControl::is_paused() const {
  std::lock_guard guard(lock_);
  return paused_;
}

}  // namespace varno
