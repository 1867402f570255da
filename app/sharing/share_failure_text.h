#pragma once
// The user's text for each way a share or a join can fail.
#include <QString>

#include "api_types.h"

namespace varno::app {

// The id of the failure's text in the text table.
[[nodiscard]] const char* failureTextId(api::ShareFailure failure);

// The failure's text in the language in force.
[[nodiscard]] QString failureText(api::ShareFailure failure);

// An own device is asked without a code or a link: a refusal that would speak of one means there that the device
// cannot take the ask now.
[[nodiscard]] api::ShareFailure ownDeviceFailure(api::ShareFailure failure);

}  // namespace varno::app
