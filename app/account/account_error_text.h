#pragma once
// The user's text for an account failure, in the UI's language.
#include <QString>

#include "account/account_records.h"

namespace varno::app {

// The text id for an AccountError code; codes are compared as whole texts.
[[nodiscard]] const char* accountErrorTextId(const QString& code);

// The text of the failure's code; a failure that is no AccountError reads as the general sign-in failure.
[[nodiscard]] QString accountErrorText(const AccountFailure& failure);

}  // namespace varno::app
