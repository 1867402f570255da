#pragma once
// How the viewer's mouse, touch and wheel become input for the sharer: pointer positions as fractions of the
// picture, button bits as press and release calls, wheel turns as clamped steps.
#include <QEventPoint>
#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <Qt>

#include <chrono>
#include <optional>
#include <vector>

#include "api_types.h"

namespace varno::app {

// A position over a picture laid out at `size`, as fractions 0..1 from its left and top edges, held to the
// picture; none while the picture has no area.
[[nodiscard]] std::optional<QPointF> pictureFraction(QPointF local, QSizeF size);

struct ButtonChange {
  api::PointerButton button;
  bool down;
  friend bool operator==(const ButtonChange&, const ButtonChange&) = default;
};

// What a mouse event with the buttons `now` (Qt's bits: 1 left, 2 right, 4 middle, others back and forward) sends
// after one with `last`: a move when no button changed, else one press or release per changed left, right or
// middle button, in that order, and no move. Back and forward send nothing.
struct MouseStep {
  bool move;
  std::vector<ButtonChange> changes;
  friend bool operator==(const MouseStep&, const MouseStep&) = default;
};
[[nodiscard]] MouseStep mouseStep(int last, int now);

// The touch call for a finger, pen or other pointer that is not a mouse; none for a point that did not change.
[[nodiscard]] std::optional<api::TouchKind> touchKindOf(QEventPoint::State state);

inline constexpr int wheel_limit = 12000;

// Wheel amount per unit of Qt's angle delta: a sharer on a Mac scrolls by pixels and wants ten times more; the
// rest follow the screen's density and the lines this desktop scrolls per notch.
[[nodiscard]] double wheelScale(bool mac_sharer, double device_pixel_ratio, int lines_per_notch);

// The wheel steps sent for Qt's `angleDelta` (eighths of a degree, 120 a notch; positive is up and left): positive
// dx is right and positive dy is up, each rounded half away from zero and held within ±limit.
struct WheelSteps {
  int dx;
  int dy;
  friend bool operator==(const WheelSteps&, const WheelSteps&) = default;
};
[[nodiscard]] WheelSteps wheelSteps(QPoint angle_delta, double scale, int limit = wheel_limit);

// A language switch too soon after the program came to the front is the desktop's own doing (it restores each
// window's layout), not the user's.
inline constexpr std::chrono::milliseconds language_settle{500};

// Whether a switch of this computer's keyboard language goes to the sharer as its next-language key: only to a
// sharer whose keyboard follows it, while the surface has the focus and the program is in front, and not within
// `language_settle` of coming to the front (`since_front` is empty while it never came to the front here).
[[nodiscard]] bool forwardsLanguage(bool keyboard_allowed, bool in_front, bool focused,
                                    std::optional<std::chrono::microseconds> since_front);

// Whether a key press is the one local combination, Ctrl+Alt+Home, that takes the keyboard back from a remote
// screen for the tools around it. No desktop gives Ctrl+Alt+Home a meaning, so no remote loses a key to it; the
// keypad's Home counts too, and any other modifier makes it an ordinary key for the remote.
[[nodiscard]] bool takesKeysBack(int key, Qt::KeyboardModifiers modifiers);

}  // namespace varno::app
