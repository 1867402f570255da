#include "varno/platform/keyboard_grab.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "xcb_owners.h"
#include "xvfb.h"

namespace varno::platform {
namespace {

using namespace std::chrono_literals;
using test_support::Xvfb;

struct Key {
  std::uint32_t usage;
  bool down;
  bool operator==(const Key&) const = default;
};

// What the capture reported.
struct Seen {
  std::mutex lock;
  std::vector<Key> keys;
  std::vector<std::string> reports;

  SystemKeyCallbacks callbacks() {
    return {.key = [this](std::uint32_t usage, bool down) {
              std::lock_guard guard(lock);
              keys.push_back({usage, down});
            },
            .report = [this](const std::string& text) {
              std::lock_guard guard(lock);
              reports.push_back(text);
            }};
  }
  std::vector<Key> all_keys() {
    std::lock_guard guard(lock);
    return keys;
  }
  std::size_t report_count() {
    std::lock_guard guard(lock);
    return reports.size();
  }
};

// Waits for the condition; the bound only keeps a broken build from hanging.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// A managed top-level window of a program with the given process id, recording the keys it receives and what it
// is told of the focus.
class AppWindow {
 public:
  AppWindow(const std::string& display, std::uint32_t pid) : x_(*connect_x(display)) {
    window_ = xcb_generate_id(c());
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_create_window(c(), XCB_COPY_FROM_PARENT, window_, x_.screen->root, 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, x_.screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c(), window_);
    free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
  }

  xcb_window_t id() const { return window_; }
  xcb_connection_t* c() const { return x_.connection.get(); }

  bool focused() const {
    XcbReply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    return f && f->focus == window_;
  }

  xcb_atom_t atom(const char* name) {
    XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c(), xcb_intern_atom(c(), 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r->atom;
  }

  // Key codes of the presses that reached the window so far, waiting up to a few seconds for `count`.
  std::vector<std::uint8_t> presses(std::size_t count) {
    eventually([&] {
      take_events();
      return presses_.size() >= count;
    });
    return presses_;
  }

  // Whether the last focus change the window was told of, of all the display sent before now, gave it the focus:
  // what a toolkit reads to know its window is active.
  bool told_it_has_the_focus() {
    free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    take_events();
    return told_focused_;
  }

 private:
  void take_events() {
    while (XcbReply<xcb_generic_event_t> e{xcb_poll_for_event(c())}) {
      const std::uint8_t type = e->response_type & 0x7F;
      if (type == XCB_KEY_PRESS) presses_.push_back(reinterpret_cast<xcb_key_press_event_t*>(e.get())->detail);
      if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) told_focused_ = type == XCB_FOCUS_IN;
    }
  }

  XcbDisplay x_;
  xcb_window_t window_ = 0;
  std::vector<std::uint8_t> presses_;
  bool told_focused_ = false;
};

// Makes the window the active one. A window manager still taking a new window in drops an activation, as it drops
// one sent while it is busy, so the request is sent again until the window has the focus.
bool activate(const Xvfb& x, const AppWindow& window) {
  return eventually([&] {
    return x.run({"xdotool", "windowactivate", "--sync", std::to_string(window.id())}) == 0 && window.focused();
  });
}

std::uint8_t keycode(const Xvfb& x, const std::string& name) {
  std::string out;
  x.run({"sh", "-c", "xmodmap -pke | awk '$4 == \"" + name + "\" {print $2; exit}'"}, {}, &out);
  return static_cast<std::uint8_t>(std::atoi(out.c_str()));
}

// Another client's whole-keyboard grab, as a screen locker takes it.
class Locker {
 public:
  explicit Locker(const std::string& display) : x_(*connect_x(display)) {}
  bool grab() {
    XcbReply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
        c(), xcb_grab_keyboard(c(), 0, x_.screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    return r && r->status == XCB_GRAB_STATUS_SUCCESS;
  }
  // Done once the display has taken it: the next request of any client sees the keyboard free.
  void let_go() {
    xcb_ungrab_keyboard(c(), XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
  }
  // A window of its own over the screen, outside the window manager's care, that takes the input focus.
  void take_focus() {
    const xcb_window_t w = xcb_generate_id(c());
    const std::uint32_t override_redirect = 1;
    xcb_create_window(c(), XCB_COPY_FROM_PARENT, w, x_.screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      x_.screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, &override_redirect);
    xcb_map_window(c(), w);
    xcb_set_input_focus(c(), XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
  }

 private:
  xcb_connection_t* c() const { return x_.connection.get(); }
  XcbDisplay x_;
};

// The display takes our let-go and this grab in either order, so it is tried until it holds.
bool someone_else_can_grab(const std::string& display) {
  Locker locker(display);
  if (!eventually([&] { return locker.grab(); })) return false;
  locker.let_go();
  return true;
}

class WindowManager {
 public:
  explicit WindowManager(const std::string& display) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~WindowManager() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
};

// Whether the window manager has announced itself on the display, so that windows made now are managed.
bool window_manager_took_over(const Xvfb& x) {
  return eventually([&] {
    std::string out;
    return x.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {}, &out) == 0 &&
           out.find("window id") != std::string::npos;
  });
}

// A message bus of the test's own, standing in for the system bus until it goes.
class MessageBus {
 public:
  explicit MessageBus(const Xvfb& x) {
    std::string out;
    x.run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"}, {}, &out);
    std::istringstream lines(out);
    lines >> address_ >> pid_;
  }
  ~MessageBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// logind as far as the grab needs it: it names one session for any process and sends that session's signals.
class FakeLogind {
 public:
  static constexpr const char* session = "/org/freedesktop/login1/session/_31";

  explicit FakeLogind(const std::string& address) {
    ok_ = sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, address.c_str()) >= 0 &&
          sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0 &&
          sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                   vtable, this) >= 0 &&
          sd_bus_request_name(bus_, "org.freedesktop.login1", 0) >= 0;
  }
  ~FakeLogind() { sd_bus_flush_close_unref(bus_); }
  bool ok() const { return ok_; }

  // Answers the bus until this process has asked for its session.
  bool wait_for_lookup() {
    return eventually([&] {
      while (sd_bus_process(bus_, nullptr) > 0) {}
      return asked_;
    });
  }
  void send(const char* member) {
    ASSERT_GE(sd_bus_emit_signal(bus_, session, "org.freedesktop.login1.Session", member, ""), 0);
    ASSERT_GE(sd_bus_flush(bus_), 0);
  }

 private:
  static int session_by_pid(sd_bus_message* call, void* self, sd_bus_error*) {
    std::uint32_t pid = 0;
    if (sd_bus_message_read(call, "u", &pid) >= 0 && pid == static_cast<std::uint32_t>(getpid()))
      static_cast<FakeLogind*>(self)->asked_ = true;
    return sd_bus_reply_method_return(call, "o", session);
  }
  static constexpr sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("GetSessionByPID", "u", "o", session_by_pid, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  sd_bus* bus_ = nullptr;
  bool ok_ = false;
  bool asked_ = false;
};

TEST(SystemKeyGrab, TakesTheSystemCombinationsOnlyWhileOurWindowIsActive) {
  auto x = Xvfb::start(640, 480);
  ASSERT_TRUE(x) << "Xvfb did not start";
  WindowManager wm(x->name());
  ASSERT_TRUE(window_manager_took_over(*x));
  AppWindow other(x->name(), 1);
  AppWindow ours(x->name(), static_cast<std::uint32_t>(getpid()));
  Seen seen;
  auto grab = x11_system_key_grab(x->name(), seen.callbacks());
  ASSERT_TRUE(grab) << text(grab.error());

  // The window manager may have made our window, the newest, active first: the grab goes with the focus.
  ASSERT_TRUE(activate(*x, other));
  ASSERT_TRUE(eventually([&] { return !(*grab)->holding(); }));
  EXPECT_TRUE(someone_else_can_grab(x->name()));
  ASSERT_TRUE(activate(*x, ours));
  ASSERT_TRUE(eventually([&] { return (*grab)->holding(); }));

  for (const char* keys : {"super", "alt+Tab", "ctrl+Escape", "a", "Escape", "Tab"})
    ASSERT_EQ(x->run({"xdotool", "key", keys}), 0) << keys;
  ASSERT_TRUE(eventually([&] { return seen.all_keys().size() >= 6; }));
  EXPECT_EQ(seen.all_keys(), (std::vector<Key>{{0x700E3, true}, {0x700E3, false}, {0x7002B, true},
                                               {0x7002B, false}, {0x70029, true}, {0x70029, false}}));
  // Everything else reached our window: Alt, Control, then a, Escape and Tab alone.
  EXPECT_EQ(ours.presses(5), (std::vector<std::uint8_t>{keycode(*x, "Alt_L"), keycode(*x, "Control_L"),
                                                         keycode(*x, "a"), keycode(*x, "Escape"),
                                                         keycode(*x, "Tab")}));

  ASSERT_TRUE(activate(*x, other));
  ASSERT_TRUE(eventually([&] { return !(*grab)->holding(); }));
  EXPECT_TRUE(someone_else_can_grab(x->name()));
  ASSERT_EQ(x->run({"xdotool", "key", "super"}), 0);
  EXPECT_EQ(other.presses(1), std::vector<std::uint8_t>{keycode(*x, "Super_L")});
  EXPECT_EQ(seen.all_keys().size(), 6u);
}

// Were the grab elsewhere, the window would be told it lost the focus for as long as the grab lasts, and a toolkit
// would take it for inactive and end the capture that follows its activity.
TEST(SystemKeyGrab, OurWindowKeepsTheFocusWhileTheKeyboardIsTaken) {
  auto x = Xvfb::start(640, 480);
  ASSERT_TRUE(x) << "Xvfb did not start";
  WindowManager wm(x->name());
  ASSERT_TRUE(window_manager_took_over(*x));
  AppWindow ours(x->name(), static_cast<std::uint32_t>(getpid()));
  ASSERT_TRUE(activate(*x, ours));
  ASSERT_TRUE(eventually([&] { return ours.told_it_has_the_focus(); }));
  Seen seen;
  auto grab = x11_system_key_grab(x->name(), seen.callbacks());
  ASSERT_TRUE(grab) << text(grab.error());
  ASSERT_TRUE(eventually([&] { return (*grab)->holding(); }));
  EXPECT_TRUE(ours.told_it_has_the_focus());
  ASSERT_EQ(x->run({"xdotool", "key", "super"}), 0);
  EXPECT_TRUE(eventually([&] { return seen.all_keys().size() == 2; }));
}

TEST(SystemKeyGrab, LetsAScreenLockerTakeTheKeyboard) {
  auto x = Xvfb::start(640, 480);
  ASSERT_TRUE(x) << "Xvfb did not start";
  WindowManager wm(x->name());
  ASSERT_TRUE(window_manager_took_over(*x));
  AppWindow ours(x->name(), static_cast<std::uint32_t>(getpid()));
  Seen seen;
  auto grab = x11_system_key_grab(x->name(), seen.callbacks());
  ASSERT_TRUE(grab) << text(grab.error());
  // As a user does, until the window manager, still taking the new window in, has given it the focus.
  const auto activate_ours = [&] {
    ASSERT_TRUE(activate(*x, ours));
    ASSERT_TRUE(eventually([&] { return (*grab)->holding(); }));
  };

  {
    SCOPED_TRACE("the screen saver starts, as a locker starts it");
    ASSERT_NO_FATAL_FAILURE(activate_ours());
    ASSERT_EQ(x->run({"xset", "s", "activate"}), 0);
    ASSERT_TRUE(eventually([&] { return !(*grab)->holding(); }));
    // The display takes our let-go and the locker's grab in either order: a locker tries again.
    Locker locker(x->name());
    EXPECT_TRUE(eventually([&] { return locker.grab(); }));
    locker.let_go();
    ASSERT_EQ(x->run({"xset", "s", "reset"}), 0);
    EXPECT_TRUE(eventually([&] { return (*grab)->holding(); }));
  }
  {
    SCOPED_TRACE("a locker's window takes the focus while ours stays the active one");
    ASSERT_NO_FATAL_FAILURE(activate_ours());
    Locker locker(x->name());
    locker.take_focus();
    ASSERT_TRUE(eventually([&] { return !(*grab)->holding(); }));
    EXPECT_TRUE(eventually([&] { return locker.grab(); }));
  }
}

TEST(SystemKeyGrab, LetsGoWhileLogindHasTheSessionLocked) {
  auto x = Xvfb::start(640, 480);
  ASSERT_TRUE(x) << "Xvfb did not start";
  WindowManager wm(x->name());
  ASSERT_TRUE(window_manager_took_over(*x));
  MessageBus bus(*x);
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  FakeLogind logind(bus.address());
  ASSERT_TRUE(logind.ok());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
  AppWindow ours(x->name(), static_cast<std::uint32_t>(getpid()));
  Seen seen;
  auto grab = x11_system_key_grab(x->name(), seen.callbacks());
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_TRUE(grab) << text(grab.error());
  ASSERT_TRUE(activate(*x, ours));
  ASSERT_TRUE(eventually([&] { return (*grab)->holding(); }));
  EXPECT_TRUE(logind.wait_for_lookup());

  ASSERT_NO_FATAL_FAILURE(logind.send("Lock"));
  ASSERT_TRUE(eventually([&] { return !(*grab)->holding(); }));
  // Locked, our window still active and focused: the locker gets the keyboard, and keeps it.
  Locker locker(x->name());
  EXPECT_TRUE(eventually([&] { return locker.grab(); }));
  locker.let_go();
  ASSERT_NO_FATAL_FAILURE(logind.send("Unlock"));
  EXPECT_TRUE(eventually([&] { return (*grab)->holding(); }));
}

TEST(SystemKeyGrab, ARefusedGrabIsReportedOnceAndTriedAgainWhileOurWindowStaysActive) {
  auto x = Xvfb::start(640, 480);
  ASSERT_TRUE(x) << "Xvfb did not start";
  AppWindow other(x->name(), 1);
  AppWindow ours(x->name(), static_cast<std::uint32_t>(getpid()));
  // The active window as a window manager names it, with the input focus.
  auto activate = [&](const AppWindow& w) {
    const xcb_window_t id = w.id();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other.c())).data;
    xcb_change_property(other.c(), XCB_PROP_MODE_REPLACE, screen->root, other.atom("_NET_ACTIVE_WINDOW"),
                        XCB_ATOM_WINDOW, 32, 1, &id);
    xcb_set_input_focus(other.c(), XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(other.c());
  };
  Locker locker(x->name());
  ASSERT_TRUE(locker.grab());

  Seen seen;
  auto grab = x11_system_key_grab(x->name(), seen.callbacks());
  ASSERT_TRUE(grab) << text(grab.error());
  activate(ours);
  ASSERT_TRUE(eventually([&] { return seen.report_count() >= 1; }));
  EXPECT_FALSE((*grab)->holding());

  // The locker lets go and nothing else changes: the window is still active, and the grab follows.
  locker.let_go();
  EXPECT_TRUE(eventually([&] { return (*grab)->holding(); }));
  EXPECT_EQ(seen.report_count(), 1u);
  // Activating another window lets go at once.
  activate(other);
  EXPECT_TRUE(eventually([&] { return !(*grab)->holding(); }));
  EXPECT_TRUE(someone_else_can_grab(x->name()));
}

}  // namespace
}  // namespace varno::platform
