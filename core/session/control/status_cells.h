#pragma once
// What the sharer told the viewer about its screen: whether administrator windows are out of reach (and why)
// and whether the screen is hidden. Written by the viewer's control-message dispatch, read by the viewer's
// handle; each cell on its own, without a lock.
#include <atomic>
#include <cstdint>

namespace varno::session::inline control {

struct StatusCells {
  std::atomic<bool> admin_unreachable{false};
  std::atomic<std::int32_t> admin_unreachable_reason{0};
  std::atomic<bool> screen_hidden{false};
};

}  // namespace varno::session::control
