#include "api/input/input_to_injection.h"

#include <cstdint>
#include <string_view>

#include "protocol-share/control/input_checks.h"

namespace varno::input {

namespace {

namespace v1 = share::v1;
using share::GlobalKey;
using share::MouseAction;
using share::TouchAction;

// UTF-16 units of UTF-8 text that the sharer's checks let through (it is well-formed: protobuf strings are).
void typed_units(std::string_view text, std::vector<platform::InputEvent>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) return;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3F);
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.emplace_back(platform::input_event::Text{static_cast<std::uint16_t>(0xD800 + (code >> 10))});
      out.emplace_back(platform::input_event::Text{static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF))});
    } else {
      out.emplace_back(platform::input_event::Text{static_cast<std::uint16_t>(code)});
    }
  }
}

// Mouse.button 1 to 3 as the injector's button 0 left, 1 right, 2 middle.
bool known_button(std::int32_t button) { return button >= 1 && button <= 3; }

}  // namespace

std::vector<platform::InputEvent> input_to_injection(const v1::InputMessage& message) {
  namespace event = platform::input_event;
  std::vector<platform::InputEvent> out;
  switch (message.body_case()) {
    case v1::InputMessage::kTouch: {
      const auto& t = message.touch();
      switch (static_cast<TouchAction>(t.action())) {
        case TouchAction::start: out.emplace_back(event::Button{0, true, t.x(), t.y()}); break;
        case TouchAction::move: out.emplace_back(event::Move{t.x(), t.y()}); break;
        case TouchAction::lifted:
        case TouchAction::cancelled: out.emplace_back(event::Button{0, false, t.x(), t.y()}); break;
      }
      break;
    }
    case v1::InputMessage::kMouse: {
      const auto& m = message.mouse();
      const auto action = static_cast<MouseAction>(m.action());
      if (action == MouseAction::move) {
        out.emplace_back(event::Move{m.x(), m.y()});
      } else if ((action == MouseAction::press || action == MouseAction::release) && known_button(m.button())) {
        out.emplace_back(event::Button{static_cast<std::uint8_t>(m.button() - 1), action == MouseAction::press,
                                       m.x(), m.y()});
      }
      break;
    }
    case v1::InputMessage::kWheel:
      out.emplace_back(event::Wheel{message.wheel().delta_x(), message.wheel().delta_y()});
      break;
    case v1::InputMessage::kKey:
      out.emplace_back(event::Key{message.key().down(), message.key().usb_hid()});
      break;
    case v1::InputMessage::kText: typed_units(message.text().text(), out); break;
    case v1::InputMessage::kGlobalAction:
      if (message.global_action().key() == static_cast<std::int32_t>(GlobalKey::next_language))
        out.emplace_back(event::NextLanguage{});
      else if (message.global_action().key() == static_cast<std::int32_t>(GlobalKey::secure_attention))
        out.emplace_back(event::SecureAttention{});
      break;
    case v1::InputMessage::BODY_NOT_SET: break;
  }
  return out;
}

}  // namespace varno::input
