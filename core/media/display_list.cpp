#include "media/display_list.h"

#include <utility>

namespace varno::media {

void DisplayList::set(std::vector<DisplayInfo> displays, std::uint32_t shown) {
  Displays next{std::move(displays), shown};
  std::lock_guard guard(lock_);
  std::swap(current_, next);
}

Displays DisplayList::get() const {
  std::lock_guard guard(lock_);
  return current_;
}

}  // namespace varno::media
