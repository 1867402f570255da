#include "protocol-share/control/input_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varno::share {
namespace {

v1::InputMessage touch_at(float x, float y) {
  v1::InputMessage m;
  m.mutable_touch()->set_action(static_cast<std::int32_t>(TouchAction::start));
  m.mutable_touch()->set_x(x);
  m.mutable_touch()->set_y(y);
  return m;
}

v1::InputMessage mouse_at(float x, float y) {
  v1::InputMessage m;
  m.mutable_mouse()->set_action(static_cast<std::int32_t>(MouseAction::press));
  m.mutable_mouse()->set_button(4);  // unknown buttons are the injector's business
  m.mutable_mouse()->set_x(x);
  m.mutable_mouse()->set_y(y);
  return m;
}

v1::InputMessage wheel(std::int32_t dx, std::int32_t dy) {
  v1::InputMessage m;
  m.mutable_wheel()->set_delta_x(dx);
  m.mutable_wheel()->set_delta_y(dy);
  return m;
}

v1::InputMessage text(std::string t) {
  v1::InputMessage m;
  m.mutable_text()->set_text(std::move(t));
  return m;
}

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(InputChecks, SharerDropsWhatFailsTheChecks) {
  v1::InputMessage global;
  global.mutable_global_action()->set_key(1);
  v1::InputMessage key;
  key.mutable_key()->set_usb_hid(0x000C'00E9);

  struct Case {
    const char* name;
    v1::InputMessage message;
    bool applied;
  };
  const Case cases[] = {
      {"touch at the corners", touch_at(0.0f, 1.0f), true},
      {"touch x 1.0001", touch_at(1.0001f, 0.5f), false},
      {"touch y below 0", touch_at(0.5f, -0.0001f), false},
      {"touch NaN", touch_at(std::nanf(""), 0.5f), false},
      {"mouse x 1.0", mouse_at(1.0f, 0.0f), true},
      {"mouse y NaN", mouse_at(0.0f, std::nanf("")), false},
      {"mouse infinity", mouse_at(INFINITY, 0.0f), false},
      {"wheel 12000", wheel(12'000, -12'000), true},
      {"wheel 12001", wheel(0, 12'001), false},
      {"wheel -12001", wheel(-12'001, 0), false},
      {"wheel int32 minimum", wheel(INT32_MIN, 0), false},
      {"text of 1000 characters", text(repeat("a", 1000)), true},
      {"text of 1000 four-byte characters", text(repeat("\xF0\x9F\x98\x80", 1000)), true},
      {"text of 1001 characters", text(repeat("\xC3\xA9", 1001)), false},
      {"text with a tab", text("a\tb"), false},
      {"text with U+0085", text("a\xC2\x85"), false},
      {"text with DEL", text("a\x7F"), false},
      {"text with U+00A0", text("a\xC2\xA0"), true},
      {"text with U+0080", text("\xC2\x80"), false},
      {"text with U+009F", text("\xC2\x9F"), false},
      {"text of 1000 Thai characters", text(repeat("\xE0\xB8\x81", 1000)), true},
      {"text of 1001 Thai characters", text(repeat("\xE0\xB8\x81", 1001)), false},
      {"text that is not UTF-8", text("\xFF"), false},
      {"text cut inside a character", text("a\xE0\xB8"), false},
      {"empty text", text(""), true},
      {"global action 1", global, true},
      {"consumer key", key, true},
      {"no body", v1::InputMessage{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(input_acceptable(c.message), c.applied);
  }
}

TEST(InputChecks, KeyboardUsagesArePage7) {
  EXPECT_TRUE(is_keyboard_usage(0x0007'0004));
  EXPECT_FALSE(is_keyboard_usage(0x000C'00E9));
  EXPECT_FALSE(is_keyboard_usage(0x0004));
}

}  // namespace
}  // namespace varno::share
