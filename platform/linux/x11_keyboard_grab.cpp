// Keyboard capture on X11: an active keyboard grab on this process's window while it is active and has the input
// focus, the screen saver is off and the login session is not locked. Under the grab every key event comes to this
// connection; the taken combinations are reported, the rest is sent on to the focused window as it came.
//
// The grab is taken on the focused window itself, not on the root: a grab elsewhere moves the focus away from the
// window for as long as it lasts, the toolkit then takes its window for inactive, and the capture that follows
// the window's activity would let go and take the keyboard again over and over, losing keys each time.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <unordered_map>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include "logind_lock.h"
#include "varno/platform/keyboard_grab.h"
#include "xcb_owners.h"

namespace varno::platform {

namespace {

constexpr std::uint32_t keysym_tab = 0xFF09;
constexpr std::uint32_t keysym_escape = 0xFF1B;
constexpr std::uint32_t keysym_super_l = 0xFFEB;
constexpr std::uint32_t keysym_super_r = 0xFFEC;

constexpr std::uint32_t usage_tab = 0x7002B;
constexpr std::uint32_t usage_escape = 0x70029;
constexpr std::uint32_t usage_left_gui = 0x700E3;
constexpr std::uint32_t usage_right_gui = 0x700E7;

// How often the active window and the input focus are looked at when no event says they changed; a refused
// grab is tried again as often while the window stays active.
constexpr std::chrono::milliseconds focus_check{200};

// The usage a key-down is taken as under the modifiers, or 0 when it goes on to the window.
std::uint32_t taken_usage(std::uint32_t keysym, std::uint16_t state) {
  const bool alt = state & XCB_MOD_MASK_1;
  const bool control = state & XCB_MOD_MASK_CONTROL;
  switch (keysym) {
    case keysym_super_l: return usage_left_gui;
    case keysym_super_r: return usage_right_gui;
    case keysym_tab: return alt ? usage_tab : 0;
    case keysym_escape: return alt || control ? usage_escape : 0;
    default: return 0;
  }
}

xcb_atom_t intern_atom(xcb_connection_t* c, const char* name) {
  XcbReply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : XCB_ATOM_NONE;
}

class X11SystemKeyGrab final : public SystemKeyGrab {
 public:
  X11SystemKeyGrab(XcbDisplay x, SystemKeyCallbacks callbacks) : x_(std::move(x)), callbacks_(std::move(callbacks)) {
    xcb_connection_t* c = x_.connection.get();
    active_window_ = intern_atom(c, "_NET_ACTIVE_WINDOW");
    wm_pid_ = intern_atom(c, "_NET_WM_PID");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_.screen->root, XCB_CW_EVENT_MASK, &mask);
    watch_screen_saver();
    load_keysyms();
    xcb_flush(c);
    if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }

  ~X11SystemKeyGrab() override {
    stopping_ = true;
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    thread_.join();
    for (int fd : wake_)
      if (fd >= 0) ::close(fd);
  }

  bool holding() const override { return holding_; }

 private:
  using Clock = std::chrono::steady_clock;

  xcb_connection_t* c() const { return x_.connection.get(); }

  void run() {
    while (!stopping_ && !xcb_connection_has_error(c())) {
      while (XcbReply<xcb_generic_event_t> e{xcb_poll_for_event(c())}) handle(*e);
      session_lock_.process();
      follow_focus();
      pollfd fds[3] = {{xcb_get_file_descriptor(c()), POLLIN, 0},
                       {session_lock_.fd(), session_lock_.events(), 0},
                       {wake_[0], POLLIN, 0}};
      const int bus_wait = session_lock_.timeout_ms();
      const int wait = static_cast<int>(focus_check.count());
      (void)::poll(fds, 3, bus_wait >= 0 && bus_wait < wait ? bus_wait : wait);
    }
    let_go();
  }

  // A screen locker starts with the screen saver and must be able to take the keyboard, so the saver's start
  // lets the grab go until it ends.
  void watch_screen_saver() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c(), &xcb_screensaver_id);
    if (!ext || !ext->present) return;
    saver_event_ = static_cast<std::uint8_t>(ext->first_event + XCB_SCREENSAVER_NOTIFY);
    xcb_screensaver_select_input(c(), x_.screen->root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    XcbReply<xcb_screensaver_query_info_reply_t> info(
        xcb_screensaver_query_info_reply(c(), xcb_screensaver_query_info(c(), x_.screen->root), nullptr));
    if (info) saver_on_ = saver_running(info->state);
  }

  static bool saver_running(std::uint8_t state) {
    return state == XCB_SCREENSAVER_STATE_ON || state == XCB_SCREENSAVER_STATE_CYCLE;
  }

  // Grabs while this process's window is active and focused, the screen saver is off and the session is not
  // locked (a locker may start on logind's lock with no screen saver); lets go as soon as any of that ends. A
  // refused grab is reported once and tried again at each focus check while it lasts: the client that held the
  // keyboard may let go without anything else changing.
  // The focus moving from one of our windows to another moves the grab with it.
  void follow_focus() {
    const xcb_window_t window = saver_on_ || session_lock_.locked() ? XCB_WINDOW_NONE : our_focused_window();
    if (window == XCB_WINDOW_NONE) {
      let_go();
      was_ours_ = false;
      refusal_reported_ = false;
      return;
    }
    const auto now = Clock::now();
    const bool retry_due = !was_ours_ || now >= next_try_;
    if (holding_ ? window != grab_window_ : retry_due) grab(now, window);
    was_ours_ = true;
  }

  void grab(Clock::time_point now, xcb_window_t window) {
    XcbReply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
        c(), xcb_grab_keyboard(c(), 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    holding_ = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    if (holding_) {
      grab_window_ = window;
      return;
    }
    next_try_ = now + focus_check;
    if (refusal_reported_) return;
    refusal_reported_ = true;
    if (callbacks_.report) callbacks_.report("the keyboard grab was refused");
  }

  void let_go() {
    if (!holding_) return;
    xcb_ungrab_keyboard(c(), XCB_CURRENT_TIME);
    xcb_flush(c());
    holding_ = false;
    // Keys taken while grabbed are released for the sink: their real releases now go elsewhere.
    for (const auto& [code, usage] : taken_) callbacks_.key(usage, false);
    taken_.clear();
  }

  // The window with the input focus when it is ours and so is the window manager's active window, where it names
  // one (a window manager may leave the active window on ours after another window, a locker's, took the focus);
  // otherwise none.
  xcb_window_t our_focused_window() {
    XcbReply<xcb_get_property_reply_t> active(xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, x_.screen->root, active_window_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (active && xcb_get_property_value_length(active.get()) == 4 &&
        !ours(*static_cast<xcb_window_t*>(xcb_get_property_value(active.get()))))
      return XCB_WINDOW_NONE;
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    return focus && ours(focus->focus) ? focus->focus : XCB_WINDOW_NONE;
  }

  // The window or one of its ancestors carries this process's id.
  bool ours(xcb_window_t window) {
    for (int depth = 0; depth < 16 && window != XCB_WINDOW_NONE && window != x_.screen->root && window > 1;
         ++depth) {
      XcbReply<xcb_get_property_reply_t> pid(
          xcb_get_property_reply(c(), xcb_get_property(c(), 0, window, wm_pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
      if (pid && xcb_get_property_value_length(pid.get()) == 4)
        return *static_cast<std::uint32_t*>(xcb_get_property_value(pid.get())) ==
               static_cast<std::uint32_t>(::getpid());
      XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c(), xcb_query_tree(c(), window), nullptr));
      if (!tree) return false;
      window = tree->parent;
    }
    return false;
  }

  void handle(const xcb_generic_event_t& e) {
    const std::uint8_t type = e.response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY) {
      load_keysyms();
    } else if (type == XCB_PROPERTY_NOTIFY) {
      if (reinterpret_cast<const xcb_property_notify_event_t&>(e).atom == active_window_) follow_focus();
    } else if (saver_event_ != 0 && type == saver_event_) {
      saver_on_ = saver_running(reinterpret_cast<const xcb_screensaver_notify_event_t&>(e).state);
      follow_focus();
    } else if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      key(reinterpret_cast<const xcb_key_press_event_t&>(e), type == XCB_KEY_PRESS);
    }
  }

  void key(const xcb_key_press_event_t& e, bool down) {
    if (down) {
      const auto sym = keysyms_.find(e.detail);
      const std::uint32_t usage = sym == keysyms_.end() ? 0 : taken_usage(sym->second, e.state);
      if (usage != 0) {
        taken_[e.detail] = usage;
        callbacks_.key(usage, true);
        return;
      }
    } else if (const auto taken = taken_.find(e.detail); taken != taken_.end()) {
      const std::uint32_t usage = taken->second;
      taken_.erase(taken);
      callbacks_.key(usage, false);
      return;
    }
    pass_on(e, down);
  }

  // The event goes to the focused window as the server would have sent it without the grab.
  void pass_on(xcb_key_press_event_t e, bool down) {
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return;
    e.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    e.event = focus->focus;
    e.child = XCB_WINDOW_NONE;
    e.same_screen = 1;
    char bytes[32] = {};
    std::memcpy(bytes, &e, sizeof e);
    xcb_send_event(c(), 0, focus->focus, down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE, bytes);
    xcb_flush(c());
  }

  void load_keysyms() {
    const xcb_setup_t* setup = xcb_get_setup(c());
    const std::uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c(), xcb_get_keyboard_mapping(c(), first, static_cast<std::uint8_t>(count)), nullptr));
    keysyms_.clear();
    if (!map || map->keysyms_per_keycode == 0) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int i = 0; i < count; ++i) keysyms_[static_cast<std::uint8_t>(first + i)] = syms[i * map->keysyms_per_keycode];
  }

  XcbDisplay x_;
  SystemKeyCallbacks callbacks_;
  xcb_atom_t active_window_ = XCB_ATOM_NONE;
  xcb_atom_t wm_pid_ = XCB_ATOM_NONE;
  // Only the thread touches these.
  std::unordered_map<std::uint8_t, std::uint32_t> keysyms_;
  std::unordered_map<std::uint8_t, std::uint32_t> taken_;  // key code → usage reported down
  std::uint8_t saver_event_ = 0;  // 0: the display has no screen saver extension
  bool saver_on_ = false;
  LogindLock session_lock_;
  bool was_ours_ = false;
  bool refusal_reported_ = false;
  Clock::time_point next_try_{};
  xcb_window_t grab_window_ = XCB_WINDOW_NONE;
  std::atomic<bool> holding_ = false;
  std::atomic<bool> stopping_ = false;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace

std::expected<std::unique_ptr<SystemKeyGrab>, DisplayOpenError> x11_system_key_grab(std::string display_name,
                                                                                   SystemKeyCallbacks callbacks) {
  auto x = connect_x(display_name);
  if (!x) return std::unexpected(x.error());
  return std::make_unique<X11SystemKeyGrab>(std::move(*x), std::move(callbacks));
}

}  // namespace varno::platform
