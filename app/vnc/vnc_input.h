#pragma once
// How the session screen turns local pointer, wheel and key events into what a VNC server takes, and how it
// counts the pictures shown per second.
#include <Qt>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vnc/vnc_api.h"

namespace varno::app {

// The VNC button mask: left 1, middle 2, right 4. A touch or pen counts as the left button while it is down.
[[nodiscard]] std::uint8_t vncButtons(Qt::MouseButtons buttons, bool mouse, bool down);

// A position across the picture's size, held to 0..1 (a held button may drag the pointer outside).
[[nodiscard]] float heldToPicture(double position, double size);

// Wheel steps for a vertical scroll of `dy` logical pixels (positive: the content moves down, the wheel turned
// toward the user): -dy / 40 rounded half away from zero, at least one step; 0 for no movement.
[[nodiscard]] std::int32_t wheelSteps(double dy);

// New pictures per second between two readings of the wrapping counter `elapsed` apart.
[[nodiscard]] int picturesPerSecond(std::uint32_t now, std::uint32_t before, std::chrono::milliseconds elapsed);

// The hardware keys of one session: every key event goes to the server, and the keys held down are lifted when
// the GUI key goes up, since a Mac swallows the release of a key pressed with Command held.
class VncHardwareKeys {
 public:
  explicit VncHardwareKeys(VncConnection& connection) : connection_(connection) {}

  void press(std::uint32_t usage, bool down, const std::optional<QString>& typed);
  // Forgets the held keys and has the core release every key it holds down.
  void releaseAll();

 private:
  VncConnection& connection_;
  std::vector<std::uint32_t> held_;  // non-modifier usages in the order they went down
};

}  // namespace varno::app
