#include "vnc/vnc_input.h"

#include <algorithm>
#include <cmath>

namespace varno::app {
namespace {

constexpr std::uint32_t first_modifier = 0x700E0;
constexpr std::uint32_t last_modifier = 0x700E7;
constexpr std::uint32_t left_gui = 0x700E3;
constexpr std::uint32_t right_gui = 0x700E7;

}  // namespace

std::uint8_t vncButtons(Qt::MouseButtons buttons, bool mouse, bool down) {
  if (!mouse) return down ? 1 : 0;
  std::uint8_t mask = 0;
  if (buttons & Qt::LeftButton) mask |= 1;
  if (buttons & Qt::MiddleButton) mask |= 2;
  if (buttons & Qt::RightButton) mask |= 4;
  return mask;
}

float heldToPicture(double position, double size) {
  return static_cast<float>(std::clamp(position / size, 0.0, 1.0));
}

std::int32_t wheelSteps(double dy) {
  if (dy == 0) return 0;
  const auto steps = static_cast<std::int32_t>(std::round(-dy * 0.025));
  if (steps != 0) return steps;
  return dy > 0 ? -1 : 1;
}

int picturesPerSecond(std::uint32_t now, std::uint32_t before, std::chrono::milliseconds elapsed) {
  const double seconds = static_cast<double>(elapsed.count()) / 1000.0;
  if (seconds <= 0) return 0;
  const std::uint32_t shown = now - before;  // modulo 2^32, so a wrapped counter still counts right
  return static_cast<int>(std::round(shown / seconds));
}

void VncHardwareKeys::press(std::uint32_t usage, bool down, const std::optional<QString>& typed) {
  connection_.sendKeyboardTyped(usage, down, typed);
  const bool modifier = usage >= first_modifier && usage <= last_modifier;
  if (!modifier) {
    const auto it = std::find(held_.begin(), held_.end(), usage);
    if (down && it == held_.end()) held_.push_back(usage);
    if (!down && it != held_.end()) held_.erase(it);
    return;
  }
  if (!down && (usage == left_gui || usage == right_gui)) {
    for (const std::uint32_t key : held_) connection_.sendKeyboard(key, false);
    held_.clear();
  }
}

void VncHardwareKeys::releaseAll() {
  held_.clear();
  connection_.releaseKeys();
}

}  // namespace varno::app
