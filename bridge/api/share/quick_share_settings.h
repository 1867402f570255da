#pragma once
// What sharing and joining take from the environment rather than from the UI: the web site that join links
// begin with, and the waits of the approval, the access request and the session.
#include <string>

#include "session/flow_settings.h"

namespace varno::api {

// "https://" and the web site's host: VARNO_WEB_SITE when set, else the built-in site.
[[nodiscard]] std::string web_site();

// The system's waits.
[[nodiscard]] session::FlowSettings flow_settings();

}  // namespace varno::api
