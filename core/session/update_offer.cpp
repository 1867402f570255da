#include "session/update_offer.h"

namespace varno::session {

void UpdateOffer::set(std::string version) {
  std::lock_guard guard(lock_);
  version_ = std::move(version);
}

std::string UpdateOffer::offered_version() const {
  std::lock_guard guard(lock_);
  return version_;
}

}  // namespace varno::session
