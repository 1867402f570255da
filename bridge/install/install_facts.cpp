#include "install/install_facts.h"

#include <utility>

namespace varno::install {

void InstallFacts::set(std::string install_id, bool new_install, std::string install_source) {
  std::lock_guard guard(lock_);
  install_id_ = std::move(install_id);
  new_install_ = new_install;
  install_source_ = std::move(install_source);
}

session::HelloIdentity InstallFacts::hello_identity(std::string access_token, std::string app_version,
                                                    std::string platform) const {
  std::lock_guard guard(lock_);
  return session::HelloIdentity{
      .app_version = std::move(app_version),
      .platform = std::move(platform),
      .access_token = std::move(access_token),
      .install_id = install_id_,
      .new_install = new_install_,
      .install_source = install_source_,
  };
}

}  // namespace varno::install
