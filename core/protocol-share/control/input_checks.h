#pragma once
// Value sets of the viewer's input bodies, and the checks the sharer applies to each body before injecting it.
#include <cstdint>

#include "varno/share/v1/input.pb.h"

namespace varno::share {

// Touch.action; other values are ignored.
enum class TouchAction : std::int32_t { start = 1, move = 2, lifted = 3, cancelled = 4 };

// GlobalAction.key. This sharer acts on next_language and secure_attention only.
enum class GlobalKey : std::int32_t { back = 1, home = 2, recents = 3, next_language = 4, secure_attention = 5 };

// Mouse.action and Mouse.button (none goes with a move).
enum class MouseAction : std::int32_t { move = 1, press = 2, release = 3 };
enum class MouseButton : std::int32_t { none = 0, left = 1, right = 2, middle = 3 };

// Key.usb_hid holds the usage page in its upper 16 bits; the sharer injects keyboard keys only.
inline constexpr std::uint32_t keyboard_usage_page = 0x0007;
[[nodiscard]] constexpr bool is_keyboard_usage(std::uint32_t usb_hid) { return usb_hid >> 16 == keyboard_usage_page; }

inline constexpr std::int32_t wheel_limit = 12'000;
inline constexpr std::size_t text_limit = 1'000;  // Unicode scalar values

// The sharer's checks; a body that fails is dropped without reply:
// - Touch and Mouse: x and y within 0.0 to 1.0 inclusive (a NaN fails);
// - Wheel: |delta_x| and |delta_y| at most 12,000;
// - Text: at most 1,000 characters, none below U+0020 nor from U+007F to U+009F;
// - GlobalAction and Key pass: their unknown values are ignored when they become input events.
// A message without a body fails.
[[nodiscard]] bool input_acceptable(const v1::InputMessage& message);

}  // namespace varno::share
