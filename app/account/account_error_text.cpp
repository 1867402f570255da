#include "account/account_error_text.h"

#include <QCoreApplication>

#include <array>
#include <utility>

namespace varno::app {

const char* accountErrorTextId(const QString& code) {
  static constexpr std::array<std::pair<const char*, const char*>, 19> table{{
      {"network", "accountErrorNetwork"},
      {"too_many_codes", "accountErrorTooManyCodes"},
      {"otp_send_failed", "accountErrorSendFailed"},
      {"unsupported_destination", "accountErrorUnsupportedDestination"},
      {"wrong_code", "accountErrorWrongCode"},
      {"too_many_tries", "accountErrorTooManyTries"},
      {"method_not_configured", "accountErrorMethodNotConfigured"},
      {"signed_in_elsewhere", "accountErrorSignedInElsewhere"},
      {"unattended_off", "accountErrorUnattendedOff"},
      {"too_many_tickets", "accountErrorTooManyTickets"},
      {"totp_wrong", "accountErrorTotpWrong"},
      {"totp_locked", "accountErrorTotpLocked"},
      {"totp_not_enrolled", "accountErrorTotpNotEnrolled"},
      {"totp_enrolled", "accountErrorTotpEnrolled"},
      {"totp_not_configured", "accountErrorTotpNotConfigured"},
      {"signed_out", "accountErrorSignedOut"},
      {"refresh_reused", "accountErrorSignedOut"},
      {"expired", "accountErrorSignedOut"},
      {"invalid_token", "accountErrorSignedOut"},
  }};
  for (const auto& [known, id] : table)
    if (code == QLatin1String(known)) return id;
  return "accountErrorOther";
}

QString accountErrorText(const AccountFailure& failure) {
  return qtTrId(accountErrorTextId(accountErrorCode(failure).value_or(QString())));
}

}  // namespace varno::app
