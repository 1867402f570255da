#pragma once
// A transfer event of the session as the UI's update record; fields the kind does not use carry placeholders.
#include "api_types.h"
#include "session/file_transfer/file_commands.h"

namespace varno::api {

[[nodiscard]] FileUpdate file_update_from_event(session::FileEvent event);

[[nodiscard]] session::FileDeclineReason session_decline_reason(FileDeclineReason reason);

}  // namespace varno::api
