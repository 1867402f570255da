#pragma once
// Who the client is, as its Hello tells the signalling server: three values the caller gives and the three
// install facts.
#include <string>

namespace varno::session::inline signalling {

struct HelloIdentity {
  std::string app_version;
  std::string platform;
  std::string access_token;  // a secret: never logged
  std::string install_id;
  bool new_install = false;
  std::string install_source;
};

}  // namespace varno::session::signalling
