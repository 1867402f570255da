#include "host/input_validation.h"

#include "wire/utf8.h"

namespace varno::input {
namespace {

bool on_picture(float v) { return v >= 0.0f && v <= 1.0f; }  // false for NaN

bool wheel_amount_ok(std::int32_t v) { return v >= -max_wheel_amount && v <= max_wheel_amount; }

bool text_ok(const std::string& text) {
  if (!is_utf8(std::string_view(text))) return false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    if (++characters > max_text_characters) return false;
    if (b < 0x20 || b == 0x7F) return false;
    // U+0080 to U+009F are the two-byte forms C2 80 to C2 9F.
    if (b == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F) return false;
  }
  return true;
}

struct Check {
  bool operator()(const Touch& t) const { return on_picture(t.x) && on_picture(t.y); }
  bool operator()(const Mouse& m) const { return on_picture(m.x) && on_picture(m.y); }
  bool operator()(const Wheel& w) const { return wheel_amount_ok(w.delta_x) && wheel_amount_ok(w.delta_y); }
  bool operator()(const Text& t) const { return text_ok(t.text); }
  bool operator()(const GlobalAction&) const { return true; }
  bool operator()(const Key&) const { return true; }
};

}  // namespace

bool validate_input(const InputBody& body) { return std::visit(Check{}, body); }

}  // namespace varno::input
