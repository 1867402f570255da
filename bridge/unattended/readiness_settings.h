#pragma once
// Opening the desktop's settings page where the user can change what a readiness item found.
#include <string>

#include "unattended/readiness.h"

namespace varno::unattended {

// automaticSignIn opens the users page (where automatic sign-in is switched), neverSleep the power page, with the
// desktop's settings program found in $PATH; true when it was started. Any other item has no page: false, and
// nothing is started.
[[nodiscard]] bool open_readiness_settings(ReadinessItem item,
                                           const std::string& settings_program = "gnome-control-center");

}  // namespace varno::unattended
