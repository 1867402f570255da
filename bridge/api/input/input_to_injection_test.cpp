#include "api/input/input_to_injection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace varno::input {
namespace {

namespace v1 = share::v1;
namespace event = platform::input_event;

// The events as text, so that a table can name them.
std::string show(const std::vector<platform::InputEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    if (!out.empty()) out += " ";
    if (auto* m = std::get_if<event::Move>(&e)) out += "move(" + std::to_string(m->x) + "," + std::to_string(m->y) + ")";
    if (auto* b = std::get_if<event::Button>(&e))
      out += "button" + std::to_string(b->button) + (b->down ? "down" : "up");
    if (auto* w = std::get_if<event::Wheel>(&e))
      out += "wheel(" + std::to_string(w->horizontal) + "," + std::to_string(w->vertical) + ")";
    if (auto* k = std::get_if<event::Key>(&e)) out += "key" + std::to_string(k->usage) + (k->down ? "down" : "up");
    if (auto* t = std::get_if<event::Text>(&e)) out += "unit" + std::to_string(t->unit);
    if (std::holds_alternative<event::NextLanguage>(e)) out += "language";
    if (std::holds_alternative<event::SecureAttention>(e)) out += "sas";
  }
  return out;
}

v1::InputMessage mouse(int action, int button) {
  v1::InputMessage m;
  m.mutable_mouse()->set_action(action);
  m.mutable_mouse()->set_button(button);
  m.mutable_mouse()->set_x(0.5f);
  m.mutable_mouse()->set_y(0.25f);
  return m;
}

v1::InputMessage touch(int action) {
  v1::InputMessage m;
  m.mutable_touch()->set_action(action);
  m.mutable_touch()->set_x(1.0f);
  m.mutable_touch()->set_y(0.0f);
  return m;
}

v1::InputMessage global(int key) {
  v1::InputMessage m;
  m.mutable_global_action()->set_key(key);
  return m;
}

v1::InputMessage text(std::string t) {
  v1::InputMessage m;
  m.mutable_text()->set_text(std::move(t));
  return m;
}

TEST(InputToInjection, EachBodyBecomesItsEvents) {
  v1::InputMessage wheel;
  wheel.mutable_wheel()->set_delta_x(-120);
  wheel.mutable_wheel()->set_delta_y(12000);
  v1::InputMessage key;
  key.mutable_key()->set_usb_hid(0x700E1);
  key.mutable_key()->set_down(true);
  struct Case {
    const char* name;
    v1::InputMessage message;
    std::string events;
  };
  const Case cases[] = {
      {"move ignores its button", mouse(1, 3), "move(0.500000,0.250000)"},
      {"right press", mouse(2, 2), "button1down"},
      {"middle release", mouse(3, 3), "button2up"},
      {"unknown button", mouse(2, 4), ""},
      {"button 0 press", mouse(2, 0), ""},
      {"unknown action", mouse(4, 1), ""},
      {"touch down", touch(1), "button0down"},
      {"touch move", touch(2), "move(1.000000,0.000000)"},
      {"touch up", touch(3), "button0up"},
      {"touch cancel", touch(4), "button0up"},
      {"touch unknown", touch(5), ""},
      {"wheel", wheel, "wheel(-120,12000)"},
      {"key", key, "key458977down"},
      {"text", text("aé€"), "unit97 unit233 unit8364"},
      {"surrogates", text("\xF0\x9F\x98\x80"), "unit55357 unit56832"},
      {"back", global(1), ""},
      {"home", global(2), ""},
      {"recents", global(3), ""},
      {"next language", global(4), "language"},
      {"ctrl alt del", global(5), "sas"},
      {"no body", v1::InputMessage(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(input_to_injection(c.message)), c.events);
  }
}

}  // namespace
}  // namespace varno::input
