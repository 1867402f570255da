#pragma once
// A private X server for tests: Xvfb on a display number it picks itself among the free ones (its lock files
// decide), killed when the owner goes. Tests never touch the session's own display.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace varno::platform::test_support {

// Called in a forked child before it execs: the kernel ends the child when the test process that forked it
// (`parent`) dies, even by a crash, so a leftover X server or window manager never holds the test's output open.
void end_with_parent(pid_t parent);

class Xvfb {
 public:
  // Starts a server with one screen of width × height at 24 bits, or none when it cannot be started.
  [[nodiscard]] static std::optional<Xvfb> start(int width = 1920, int height = 1080);

  Xvfb(Xvfb&& o) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  ~Xvfb();

  const std::string& name() const noexcept { return name_; }

  // Runs a program of the X utilities (xrandr, xdotool, xclip) against this display; its exit status.
  int run(const std::vector<std::string>& argv, const std::string& input = {}, std::string* output = nullptr) const;

  // Tiles the root window with flat 16-pixel blocks in two colours, like the flat areas and edges of a desktop,
  // and empties the pointer, so that a captured screen is exactly what the server holds. False when xsetroot
  // failed.
  [[nodiscard]] bool show_flat_desktop() const;

 private:
  Xvfb(pid_t pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace varno::platform::test_support
