#include "shell/endpoints.h"

#include <QtGlobal>

namespace varno::app {

Endpoints endpoints_from_environment() {
  const auto pick = [](const char* name, const char* built_in) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf8(built_in) : value;
  };
  return {.web_site = pick("VARNO_WEB_SITE", VARNO_WEB_SITE),
          .signalling = pick("VARNO_SIGNALLING_URL", VARNO_SIGNALLING_URL),
          .support_email = pick("VARNO_SUPPORT_EMAIL", VARNO_SUPPORT_EMAIL)};
}

}  // namespace varno::app
