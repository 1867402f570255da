#pragma once
// A private desktop for the window tests: Xvfb with a window manager, a tray host when asked for, and the user's
// folders in a temporary directory. It must exist before the test's Qt application, which takes its display.
#include <QTemporaryDir>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.h"

namespace varno::test {

// A program run for the test, ended when the owner goes.
class Helper {
 public:
  Helper(const std::string& display, std::vector<std::string> argv) {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      platform::test_support::end_with_parent(parent);
      setenv("DISPLAY", display.c_str(), 1);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Whether a window manager runs on `display` within a minute, by the check window it names on the root once it
// manages windows. A window mapped before that may be taken over half way and never shown.
inline bool window_manager_started(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  bool started = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (atom && !started && std::chrono::steady_clock::now() < deadline) {
      xcb_get_property_reply_t* check = xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
      started = check && xcb_get_property_value_length(check) == 4;
      free(check);
      if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    free(atom);
  }
  xcb_disconnect(connection);
  return started;
}

class DesktopSession {
 public:
  DesktopSession() : xvfb_(platform::test_support::Xvfb::start(1600, 1000)) {
    if (!xvfb_) return;
    setenv("DISPLAY", xvfb_->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      const std::string path = folders_.path().toStdString() + "/" + folder;
      mkdir(path.c_str(), 0700);
      setenv(folder, path.c_str(), 1);
    }
    window_manager_.emplace(xvfb_->name(), std::vector<std::string>{"openbox", "--sm-disable"});
    window_manager_started_ = window_manager_started(xvfb_->name());
  }

  [[nodiscard]] bool ready() const { return xvfb_.has_value() && window_manager_started_; }
  [[nodiscard]] const std::string& display() const { return xvfb_->name(); }
  void start_tray_host() { tray_host_.emplace(display(), std::vector<std::string>{"trayer", "--edge", "top"}); }

 private:
  QTemporaryDir folders_;
  std::optional<platform::test_support::Xvfb> xvfb_;
  std::optional<Helper> window_manager_;
  std::optional<Helper> tray_host_;
  bool window_manager_started_ = false;
};

}  // namespace varno::test
