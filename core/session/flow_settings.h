#pragma once
// The waits of the approval and the access request and of the session they build. The defaults are the
// system's; tests shorten them.
#include "session/media_settings.h"
#include "session/session_timing.h"

namespace varno::session {

struct FlowSettings {
  media::MediaSettings media;
  SessionTiming timing;
};

}  // namespace varno::session
