#pragma once
// The call layer's replies, posted by the core's threads, run on Qt's event loop.
#include "calllayer/core_lib.h"

namespace varno::app {

// Posts each completion to the application object's thread; safe from any thread.
[[nodiscard]] PostHook qt_post_hook();

}  // namespace varno::app
