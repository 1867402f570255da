#pragma once
// The reads of the viewer's status cells that the sharing API puts into the viewer's video statistics.
#include <cstdint>

#include "session/control/status_cells.h"

namespace varno::session::inline control {

struct VideoStats {
  // The sharer's administrator windows are out of the capture's reach.
  [[nodiscard]] static bool flag_a(const StatusCells& cells) { return cells.admin_unreachable.load(); }
  // Why they are: 1 or 2 as the sharer said; any other value the sharer sent reads as 0.
  [[nodiscard]] static std::uint32_t unreachable_reason(const StatusCells& cells) {
    const std::int32_t reason = cells.admin_unreachable_reason.load();
    return reason == 1 || reason == 2 ? static_cast<std::uint32_t>(reason) : 0;
  }
  // The sharer's screen is hidden.
  [[nodiscard]] static bool flag_b(const StatusCells& cells) { return cells.screen_hidden.load(); }
};

}  // namespace varno::session::control
