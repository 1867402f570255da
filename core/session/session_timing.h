#pragma once
// The two timed steps of a running session and the clock they run on: the sharer's wait for the viewer's
// first-frame report, and how long the end watch still waits for the peer's Close after the server said that
// the peer left. Tests shorten them or run them on simulated time.
#include <chrono>
#include <memory>

#include "async/clock.h"

namespace varno::session {

struct SessionTiming {
  std::chrono::milliseconds first_frame_limit{30'000};
  std::chrono::milliseconds peer_left_grace{300};
  std::shared_ptr<async::Clock> clock = std::make_shared<async::SteadyClock>();
};

}  // namespace varno::session
