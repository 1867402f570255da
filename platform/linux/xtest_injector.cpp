// Input injection on X11 through XTest. Keys go by evdev code + 8 (the X server's key codes for evdev keyboards);
// typed characters go through spare key codes (codes without symbols) that are bound to the character's keysym
// for the key press and unbound again when the injector releases everything.
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "varno/platform/input_injection.h"
#include "x11_displays.h"
#include "xcb_owners.h"

namespace varno::platform {
namespace {

constexpr std::uint8_t evdev_offset = 8;
constexpr int wheel_notch = 120;
constexpr std::size_t spare_codes_used = 8;

float unit_position(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// The keysym of a Unicode code point: Latin-1 characters are their own keysyms, the rest 0x01000000 + code point.
std::uint32_t keysym_of(std::uint32_t code_point) {
  if ((code_point >= 0x20 && code_point <= 0x7E) || (code_point >= 0xA0 && code_point <= 0xFF)) return code_point;
  return 0x01000000u | code_point;
}

class XTestInjector final : public InputInjector {
 public:
  XTestInjector(XcbDisplay x, CapturedDisplay captured) : x_(std::move(x)), captured_(std::move(captured)) {
    find_spare_codes();
  }

  ~XTestInjector() override { release_all(); }

  void inject(const InputEvent& event) override {
    std::visit([this](const auto& e) { apply(e); }, event);
    xcb_flush(c());
    discard_events();
  }

  void release_all() override {
    for (std::uint8_t code : held_keys_) fake(XCB_KEY_RELEASE, code);
    for (std::uint8_t button : held_buttons_) fake(XCB_BUTTON_RELEASE, button);
    held_keys_.clear();
    held_buttons_.clear();
    for (std::size_t i = 0; i < spare_.size(); ++i)
      if (spare_symbol_[i] != 0) bind(i, 0);
    // Waits until the server has taken the releases: the injector may be dropped right after.
    free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
  }

 private:
  xcb_connection_t* c() const { return x_.connection.get(); }

  // The server tells every client of each keyboard mapping change (the spare codes' bindings) and of errors of
  // requests sent without waiting; nothing here needs them, and unread they would pile up for the connection's
  // whole life.
  void discard_events() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c())) free(e);
  }

  void fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0) {
    xcb_test_fake_input(c(), type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? x_.screen->root : XCB_NONE,
                        x, y, 0);
  }

  void move_to(float x, float y) {
    DisplayArea area;
    if (auto shown = captured_ ? captured_() : std::nullopt) {
      area = *shown;
    } else {
      const auto displays = list_x11_displays(c(), *x_.screen);
      area = displays.front().area;
    }
    const double px = area.x + std::max(area.width - 1, 0.0) * unit_position(x);
    const double py = area.y + std::max(area.height - 1, 0.0) * unit_position(y);
    fake(XCB_MOTION_NOTIFY, 0, static_cast<std::int16_t>(std::lround(std::clamp(px, -32768.0, 32767.0))),
         static_cast<std::int16_t>(std::lround(std::clamp(py, -32768.0, 32767.0))));
  }

  void apply(const input_event::Move& e) { move_to(e.x, e.y); }

  void apply(const input_event::Button& e) {
    static constexpr std::uint8_t x_buttons[] = {1, 3, 2};
    if (e.button > 2) return;
    move_to(e.x, e.y);
    const std::uint8_t b = x_buttons[e.button];
    if (e.down)
      held_buttons_.insert(b);
    else
      held_buttons_.erase(b);
    fake(e.down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, b);
  }

  // X wheels are buttons (4 up, 5 down, 6 left, 7 right), one click a notch; smaller amounts add up.
  void apply(const input_event::Wheel& e) {
    if (e.vertical != 0) turn(vertical_rest_, e.vertical, 4, 5);
    if (e.horizontal != 0) turn(horizontal_rest_, e.horizontal, 7, 6);
  }

  void turn(std::int64_t& rest, std::int32_t amount, std::uint8_t positive, std::uint8_t negative) {
    rest += amount;
    while (rest >= wheel_notch || rest <= -wheel_notch) {
      const std::uint8_t b = rest > 0 ? positive : negative;
      fake(XCB_BUTTON_PRESS, b);
      fake(XCB_BUTTON_RELEASE, b);
      rest += rest > 0 ? -wheel_notch : wheel_notch;
    }
  }

  void apply(const input_event::Key& e) {
    const auto evdev = usage_to_evdev(e.usage);
    if (!evdev) return;
    const auto code = static_cast<std::uint8_t>(*evdev + evdev_offset);
    if (e.down)
      held_keys_.insert(code);
    else
      held_keys_.erase(code);
    fake(e.down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code);
  }

  void apply(const input_event::Text& e) {
    const std::uint16_t unit = e.unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
      return;
    }
    std::uint32_t code_point = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!high_surrogate_) return;
      code_point = 0x10000 + ((std::uint32_t{*high_surrogate_} - 0xD800) << 10) + (unit - 0xDC00);
    }
    high_surrogate_.reset();
    type(keysym_of(code_point));
  }

  void apply(const input_event::NextLanguage&) {
    // Super + Space, the usual shortcut for the next keyboard layout.
    const std::uint8_t super = 125 + evdev_offset, space = 57 + evdev_offset;
    fake(XCB_KEY_PRESS, super);
    fake(XCB_KEY_PRESS, space);
    fake(XCB_KEY_RELEASE, space);
    fake(XCB_KEY_RELEASE, super);
  }

  void apply(const input_event::SecureAttention&) {}

  void type(std::uint32_t keysym) {
    if (spare_.empty()) return;
    // A code already bound to this symbol is used again; otherwise the least recently bound one is rebound. Several
    // codes in turn give clients time to read a binding before it changes.
    auto it = std::find(spare_symbol_.begin(), spare_symbol_.end(), keysym);
    std::size_t i = 0;
    if (it != spare_symbol_.end()) {
      i = static_cast<std::size_t>(it - spare_symbol_.begin());
    } else {
      i = next_spare_;
      next_spare_ = (next_spare_ + 1) % spare_.size();
      bind(i, keysym);
      // The new binding must reach the server, and clients their mapping notice, before the key is pressed.
      free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    }
    fake(XCB_KEY_PRESS, spare_[i]);
    fake(XCB_KEY_RELEASE, spare_[i]);
  }

  void bind(std::size_t i, std::uint32_t keysym) {
    std::vector<xcb_keysym_t> syms(symbols_per_code_, keysym);
    xcb_change_keyboard_mapping(c(), 1, spare_[i], symbols_per_code_, syms.data());
    spare_symbol_[i] = keysym;
  }

  void find_spare_codes() {
    const xcb_setup_t* setup = xcb_get_setup(c());
    const std::uint8_t first = setup->min_keycode, last = setup->max_keycode;
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c(), xcb_get_keyboard_mapping(c(), first, static_cast<std::uint8_t>(last - first + 1)), nullptr));
    if (!map || map->keysyms_per_keycode == 0) return;
    symbols_per_code_ = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int count = xcb_get_keyboard_mapping_keysyms_length(map.get());
    // From the top down: the highest codes are the least likely to be bound later by the desktop.
    for (int code = last; code >= first && spare_.size() < spare_codes_used; --code) {
      const int at = (code - first) * symbols_per_code_;
      if (at + symbols_per_code_ > count) continue;
      if (std::all_of(syms + at, syms + at + symbols_per_code_, [](xcb_keysym_t s) { return s == 0; }))
        spare_.push_back(static_cast<std::uint8_t>(code));
    }
    spare_symbol_.assign(spare_.size(), 0);
  }

  XcbDisplay x_;
  CapturedDisplay captured_;
  std::set<std::uint8_t> held_keys_;
  std::set<std::uint8_t> held_buttons_;
  std::int64_t vertical_rest_ = 0, horizontal_rest_ = 0;
  std::optional<std::uint16_t> high_surrogate_;
  std::vector<std::uint8_t> spare_;
  std::vector<std::uint32_t> spare_symbol_;
  std::size_t next_spare_ = 0;
  std::uint8_t symbols_per_code_ = 1;
};

}  // namespace

std::expected<std::unique_ptr<InputInjector>, DisplayOpenError> xtest_injector(std::string display_name,
                                                                              CapturedDisplay captured) {
  auto x = connect_x(display_name);
  if (!x) return std::unexpected(x.error());
  xcb_connection_t* c = x->connection.get();
  const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &xcb_test_id);
  if (!e || !e->present) return std::unexpected(DisplayOpenError::NoXTest);
  return std::make_unique<XTestInjector>(std::move(*x), std::move(captured));
}

}  // namespace varno::platform
