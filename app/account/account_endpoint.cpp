#include "account/account_endpoint.h"

#include <QtGlobal>

namespace varno::app {

AccountEndpoint account_endpoint_from_environment() {
  const auto pick = [](const char* name, const char* built_in) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromUtf8(built_in) : value;
  };
  return {.address = pick("VARNO_ACCOUNT_URL", VARNO_ACCOUNT_URL),
          .verifyingKey = pick("VARNO_TICKET_KEY", VARNO_TICKET_KEY)};
}

}  // namespace varno::app
