#include "session/control/update_offer.h"

namespace varno::session::inline control {

void UpdateOffer::set(std::string version) {
  std::lock_guard guard(lock_);
  version_ = std::move(version);
}

bool UpdateOffer::replace(std::string version) {
  std::lock_guard guard(lock_);
  if (version_ == version) return false;
  version_ = std::move(version);
  return true;
}

std::string UpdateOffer::offered_version() const {
  std::lock_guard guard(lock_);
  return version_;
}

}  // namespace varno::session::control
