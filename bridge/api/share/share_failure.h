#pragma once
// The one mapping from what the session code reports to the failure the UI is answered with.
#include "api_types.h"
#include "session/session_error.h"

namespace varno::api {

[[nodiscard]] ShareFailure share_session_failure(const session::SessionError& error);

}  // namespace varno::api
