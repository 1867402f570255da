#pragma once
// The sharer's check of every input body the viewer sends, before it is injected. The records carry the fields
// of the input channel's message bodies; the input receiver maps each received message onto them.
#include <cstdint>
#include <string>
#include <variant>

namespace varno::input {

struct Touch {
  std::uint32_t pointer = 0;
  std::int32_t action = 0;
  std::uint32_t display = 0;
  float x = 0;
  float y = 0;
};

struct GlobalAction {
  std::int32_t key = 0;
};

struct Mouse {
  std::int32_t action = 0;
  std::int32_t button = 0;
  std::uint32_t display = 0;
  float x = 0;
  float y = 0;
};

struct Wheel {
  std::int32_t delta_x = 0;
  std::int32_t delta_y = 0;
};

struct Key {
  std::uint32_t usb_hid = 0;
  bool down = false;
};

struct Text {
  std::string text;  // UTF-8
};

using InputBody = std::variant<Touch, GlobalAction, Mouse, Wheel, Key, Text>;

inline constexpr std::int32_t max_wheel_amount = 12000;
inline constexpr std::size_t max_text_characters = 1000;

// Positions within 0.0 to 1.0 (NaN fails), wheel amounts within ±12000, texts of at most 1000 characters with
// no control character (below U+0020, or U+007F to U+009F). Global actions and keys pass.
[[nodiscard]] bool validate_input(const InputBody& body);

}  // namespace varno::input
