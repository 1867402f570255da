#pragma once
// A private desktop for the window tests: Xvfb with a window manager, a tray host when asked for, and the user's
// folders in a temporary directory. It must exist before the test's Qt application, which takes its display.
#include <QTemporaryDir>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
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
  }

  [[nodiscard]] bool ready() const { return xvfb_.has_value(); }
  [[nodiscard]] const std::string& display() const { return xvfb_->name(); }
  void start_tray_host() { tray_host_.emplace(display(), std::vector<std::string>{"trayer", "--edge", "top"}); }

 private:
  QTemporaryDir folders_;
  std::optional<platform::test_support::Xvfb> xvfb_;
  std::optional<Helper> window_manager_;
  std::optional<Helper> tray_host_;
};

}  // namespace varno::test
