#include "api/share/quick_share_settings.h"

#include <cstdlib>

namespace varno::api {

std::string web_site() {
  const char* site = std::getenv("VARNO_WEB_SITE");
  if (site != nullptr && site[0] != '\0') return site;
  return VARNO_WEB_SITE;
}

session::FlowSettings flow_settings() { return session::FlowSettings{}; }

}  // namespace varno::api
