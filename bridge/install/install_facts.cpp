#include "install/install_facts.h"

#include <mutex>

namespace varno::install {
namespace {

struct InstallFacts {
  std::string install_id;
  bool new_install = false;
  std::string install_source;
};

// One value for the process: the UI sets it, every signalling connection copies it.
struct SharedFacts {
  std::mutex lock;
  InstallFacts facts;
};

SharedFacts& shared_facts() {
  static SharedFacts shared;
  return shared;
}

}  // namespace

void set_install_facts(std::string install_id, bool new_install, std::string install_source) {
  InstallFacts replacement{std::move(install_id), new_install, std::move(install_source)};
  auto& shared = shared_facts();
  std::lock_guard guard(shared.lock);
  std::swap(shared.facts, replacement);
}

session::HelloIdentity hello_identity(std::string access_token, std::string app_version, std::string platform) {
  InstallFacts facts;
  {
    auto& shared = shared_facts();
    std::lock_guard guard(shared.lock);
    facts = shared.facts;
  }
  return session::HelloIdentity{
      .app_version = std::move(app_version),
      .platform = std::move(platform),
      .access_token = std::move(access_token),
      .install_id = std::move(facts.install_id),
      .new_install = facts.new_install,
      .install_source = std::move(facts.install_source),
  };
}

}  // namespace varno::install
