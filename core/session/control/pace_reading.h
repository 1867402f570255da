#pragma once
// The pacer's results as the capture side reads them.
#include "media/pace_limit.h"

namespace varno::session::inline control {

// The bit-rate scale as a factor: 1000 thousandths give 1.0.
[[nodiscard]] inline double pace_factor(const varno::media::PaceLimit& pace) noexcept { return pace.limit() / 1000.0; }
[[nodiscard]] inline bool pace_hold(const varno::media::PaceLimit& pace) noexcept { return pace.hold(); }

}  // namespace varno::session::control
