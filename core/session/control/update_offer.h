#pragma once
// The app version that the sharer offered to update to: the viewer keeps what the sharer's UpdateOffered said,
// and the sharer keeps what it offered, against which a viewer's UpdateNow is checked. Empty until an offer.
#include <mutex>
#include <string>

namespace varno::session::inline control {

class UpdateOffer {
 public:
  // Replaces the offered version; nobody is woken.
  void set(std::string version);
  // Replaces the offered version when it differs and says whether it did, in one hold of the lock: of two offers
  // of one version at once, exactly one finds it new.
  [[nodiscard]] bool replace(std::string version);
  [[nodiscard]] std::string offered_version() const;

 private:
  mutable std::mutex lock_;
  std::string version_;
};

}  // namespace varno::session::control
