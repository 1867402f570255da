#pragma once
// A test's own X client: one window over the whole screen that has the input focus and records the key, button
// and pointer events it receives, as an application on the sharer's desktop would see them.
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "xcb_owners.h"

namespace varno::platform::test_support {

struct SeenEvent {
  std::uint8_t type = 0;    // XCB_KEY_PRESS, XCB_BUTTON_RELEASE, ...
  std::uint8_t detail = 0;  // key code or button
  std::uint32_t keysym = 0; // for keys: the key code's first symbol when the event was read
};

class TestWindow {
 public:
  explicit TestWindow(const std::string& display) {
    auto x = connect_x(display);
    if (!x) return;
    x_ = std::move(*x);
    xcb_connection_t* c = x_.connection.get();
    window_ = xcb_generate_id(c);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                           XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x_.screen->root, 0, 0, x_.screen->width_in_pixels,
                      x_.screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x_.screen->root_visual,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, window_);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

  bool ok() const { return x_.connection && !xcb_connection_has_error(x_.connection.get()); }

  // Events until count were seen or the wait ran out.
  std::vector<SeenEvent> events(std::size_t count, std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) {
    std::vector<SeenEvent> out;
    xcb_connection_t* c = x_.connection.get();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (out.size() < count) {
      XcbReply<xcb_generic_event_t> e(xcb_poll_for_event(c));
      if (!e) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{.fd = xcb_get_file_descriptor(c), .events = POLLIN, .revents = 0};
        poll(&p, 1, static_cast<int>(left.count()));
        continue;
      }
      const std::uint8_t type = e->response_type & 0x7F;
      if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto& k = *reinterpret_cast<xcb_key_press_event_t*>(e.get());
        out.push_back({type, k.detail, keysym(k.detail)});
      } else if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        out.push_back({type, reinterpret_cast<xcb_button_press_event_t*>(e.get())->detail, 0});
      }
    }
    return out;
  }

  std::pair<int, int> pointer() {
    xcb_connection_t* c = x_.connection.get();
    XcbReply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, x_.screen->root), nullptr));
    return r ? std::pair<int, int>{r->root_x, r->root_y} : std::pair<int, int>{-1, -1};
  }

 private:
  std::uint32_t keysym(std::uint8_t code) {
    xcb_connection_t* c = x_.connection.get();
    XcbReply<xcb_get_keyboard_mapping_reply_t> m(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, code, 1), nullptr));
    if (!m || xcb_get_keyboard_mapping_keysyms_length(m.get()) < 1) return 0;
    return xcb_get_keyboard_mapping_keysyms(m.get())[0];
  }

  XcbDisplay x_;
  xcb_window_t window_ = 0;
};

}  // namespace varno::platform::test_support
