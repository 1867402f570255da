#pragma once
// What this process's screen capture runs on: the desktop of the X display that the environment's DISPLAY names,
// the record of the captured display that the input injector maps pointer positions onto, and the places of the
// service's and the capture helper's sockets.
#include "video/capture_slot.h"

namespace varno::media_api {

// Made on first use and kept for the life of the process.
[[nodiscard]] const video::CaptureEnvironment& capture_environment();

}  // namespace varno::media_api
