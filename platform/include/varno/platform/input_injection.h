#pragma once
// Injection of the viewer's input into the sharer's desktop: absolute pointer positions on the display being
// captured, buttons, wheels, keys by USB HID usage and typed UTF-16 units. The injector remembers what it pressed
// so that everything is released when a session ends (and when the injector is dropped).
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "varno/platform/desktop_duplication.h"
#include "varno/platform/display_open_error.h"

namespace varno::platform {

namespace input_event {
struct Move {
  float x = 0;  // 0..1 of the captured picture
  float y = 0;
};
struct Button {
  std::uint8_t button = 0;  // 0 left, 1 right, 2 middle
  bool down = false;
  float x = 0;
  float y = 0;
};
struct Wheel {
  std::int32_t horizontal = 0;  // wheel units, 120 a notch
  std::int32_t vertical = 0;
};
struct Key {
  bool down = false;
  std::uint32_t usage = 0;  // USB HID usage page in the upper 16 bits, usage in the lower 16
};
struct Text {
  std::uint16_t unit = 0;  // one UTF-16 code unit
};
struct NextLanguage {};
struct SecureAttention {};
}  // namespace input_event

using InputEvent = std::variant<input_event::Move, input_event::Button, input_event::Wheel, input_event::Key,
                                input_event::Text, input_event::NextLanguage, input_event::SecureAttention>;

// The rectangle of the display being captured, when a capture runs; positions map onto it.
using CapturedDisplay = std::function<std::optional<DisplayArea>()>;

// Used by one thread at a time (its owner's). Failures of single injections are not reported: they are lost.
class InputInjector {
 public:
  virtual ~InputInjector() = default;
  virtual void inject(const InputEvent& event) = 0;
  // Releases every held key, then every held button.
  virtual void release_all() = 0;
};

// An injector into the X display with this name (empty: DISPLAY) through XTest. Without a captured display,
// positions map onto the primary display.
[[nodiscard]] std::expected<std::unique_ptr<InputInjector>, DisplayOpenError> xtest_injector(std::string display_name,
                                                                                            CapturedDisplay captured);

// The evdev key code of a keyboard-page usage (page 7 in the upper 16 bits): 0x04-0x47, 0x49-0x65 and
// 0xE0-0xE7 are mapped; Pause and everything else give none.
[[nodiscard]] std::optional<std::uint16_t> usage_to_evdev(std::uint32_t usage) noexcept;

}  // namespace varno::platform
