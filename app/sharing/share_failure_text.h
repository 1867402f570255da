#pragma once
// The user's text for each way a share or a join can fail.
#include <QString>

#include "api_types.h"

namespace varno::app {

// The id of the failure's text in the text table.
[[nodiscard]] const char* failureTextId(api::ShareFailure failure);

// The failure's text in the language in force.
[[nodiscard]] QString failureText(api::ShareFailure failure);

// An own device is asked without a code or a link: a refusal that would speak of a code or link that is no longer
// valid means there that the device cannot take the ask now.
[[nodiscard]] api::ShareFailure ownDeviceFailure(api::ShareFailure failure);

// The text of an own device's refusal. Where an ask by code would read that the code does not work, an own device
// is not online or not askable, or the two devices could not pair.
[[nodiscard]] QString ownDeviceFailureText(api::ShareFailure failure);

}  // namespace varno::app
