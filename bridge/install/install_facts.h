#pragma once
// The facts about this installation that every signalling Hello carries. The UI knows them and hands them over
// once at start; until then they are empty and "not new". Safe to use from any thread.
#include <mutex>
#include <string>

#include "session/signalling/hello_identity.h"

namespace varno::install {

class InstallFacts {
 public:
  // Replaces all three facts at once.
  void set(std::string install_id, bool new_install, std::string install_source);

  // The identity to send: the three given values and a copy of the facts as they are now.
  [[nodiscard]] session::HelloIdentity hello_identity(std::string access_token, std::string app_version,
                                                      std::string platform) const;

 private:
  mutable std::mutex lock_;
  std::string install_id_;
  bool new_install_ = false;
  std::string install_source_;
};

}  // namespace varno::install
