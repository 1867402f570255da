#pragma once
// Where the account service is, and the key that verifies the tickets and device tokens it signs. Both are
// settings of the build that the environment can replace, so a developer can point the program at the local
// test account service.
#include <QString>

namespace varno::app {

struct AccountEndpoint {
  QString address;        // scheme and host without a trailing "/"
  QString verifyingKey;   // base64url of the service's Ed25519 public key
};

// VARNO_ACCOUNT_URL and VARNO_TICKET_KEY when set, else the build's values.
[[nodiscard]] AccountEndpoint account_endpoint_from_environment();

}  // namespace varno::app
