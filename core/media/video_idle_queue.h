#pragma once
// The last frame ids of the sharer's VideoIdle messages, from the control-message dispatch to the viewer's video
// code.
#include <cstdint>

#include "async/queue.h"

namespace varno::media {

using VideoIdleQueue = async::Queue<std::uint32_t>;

}  // namespace varno::media
