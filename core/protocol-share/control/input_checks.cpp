#include "protocol-share/control/input_checks.h"

#include <string_view>

#include "wire/utf8.h"

namespace varno::share {
namespace {

bool in_picture(float v) { return v >= 0.0f && v <= 1.0f; }  // false for a NaN

bool wheel_amount_ok(std::int32_t v) { return v >= -wheel_limit && v <= wheel_limit; }

bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Checked as UTF-8 here whatever the decoder did; then only the lead byte decides a character's length.
bool text_ok(std::string_view text) {
  if (!wire::is_utf8(text)) return false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = c << 6 | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    if (is_control_character(c) || ++characters > text_limit) return false;
    i += length;
  }
  return true;
}

}  // namespace

bool input_acceptable(const v1::InputMessage& message) {
  switch (message.body_case()) {
    case v1::InputMessage::kTouch:
      return in_picture(message.touch().x()) && in_picture(message.touch().y());
    case v1::InputMessage::kMouse:
      return in_picture(message.mouse().x()) && in_picture(message.mouse().y());
    case v1::InputMessage::kWheel:
      return wheel_amount_ok(message.wheel().delta_x()) && wheel_amount_ok(message.wheel().delta_y());
    case v1::InputMessage::kText:
      return text_ok(message.text().text());
    case v1::InputMessage::kGlobalAction:
    case v1::InputMessage::kKey:
      return true;
    case v1::InputMessage::BODY_NOT_SET:
      break;
  }
  return false;
}

}  // namespace varno::share
