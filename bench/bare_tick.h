#pragma once
// What a bare periodic timer costs on this machine: a thread of its own whose io_context does nothing but wait for
// the next instant of the period. The sharer's pacing tick can cost no less, so the share benchmark prints it as
// the floor under the still-screen figure.
#include <chrono>

namespace varno::bench {

// The thread's process time over `window` as a percentage of one core.
[[nodiscard]] double bare_tick_core_percent(std::chrono::milliseconds period, std::chrono::seconds window);

}  // namespace varno::bench
