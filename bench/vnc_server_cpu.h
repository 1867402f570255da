#pragma once
// x11vnc serving a display to one VNC viewer (libvncclient, asking for every update as it comes), so that the
// share benchmark can print what an established VNC server costs on the same still screen.
#include <chrono>
#include <expected>
#include <string>

namespace varno::bench {

// Starts x11vnc on the display, connects the viewer, waits `settle`, and gives x11vnc's process time over
// `window` as a percentage of one core, or why there is no figure (x11vnc did not start, did not take the
// viewer, or did not answer it after the window). Stops both, within seconds whatever state x11vnc is in.
[[nodiscard]] std::expected<double, std::string> x11vnc_core_percent(const std::string& display,
                                                                      std::chrono::seconds settle,
                                                                      std::chrono::seconds window);

}  // namespace varno::bench
