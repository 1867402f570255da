#pragma once
// A desktop session that ends asks each of its programs to stop with SIGTERM, which by default ends the process at
// once: nothing that quitting does on the way out runs, and a download under way leaves its folder behind. The
// program takes the signal as a request to quit instead, and quits as its own Quit does.
#include <expected>
#include <string>

namespace varno::platform {

// From now on SIGTERM no longer ends the process: it makes the returned descriptor readable. Called once.
[[nodiscard]] std::expected<int, std::string> take_termination_requests() noexcept;

}  // namespace varno::platform
