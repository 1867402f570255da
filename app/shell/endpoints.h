#pragma once
// The addresses the UI works with. They are settings of the build that the environment can replace, so a
// developer can point the program at local test servers.
#include <QString>

namespace varno::app {

struct Endpoints {
  QString web_site;    // "https://" and the web site's host; join links begin with it and "/j/"
  QString signalling;  // the signalling server's address, path "/v1" included
  QString support_email;  // where a user turns when someone may have their authenticator app
};

// VARNO_WEB_SITE, VARNO_SIGNALLING_URL and VARNO_SUPPORT_EMAIL when set, else the build's values.
[[nodiscard]] Endpoints endpoints_from_environment();

}  // namespace varno::app
