// The API function through which the UI hands over the install facts at start.
#include "api_bodies.h"
#include "install/install_facts.h"

namespace varno::api {

void set_install_facts(std::string install_id, bool new_install, std::string install_source) {
  install::set_install_facts(std::move(install_id), new_install, std::move(install_source));
}

}  // namespace varno::api
