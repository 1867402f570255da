#pragma once
// The viewer's notes that the user is here, which keep a session in use from ending as idle. Every input notes
// activity, many times a second while the mouse moves; the core hears of it at most once every 5 s: the first
// note at once, later ones only when 5 s have run since the last that reached it.
#include <chrono>
#include <functional>
#include <optional>

namespace varno::app {

inline constexpr std::chrono::seconds activity_gap{5};

class ActivityNotes {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;

  // `reach` tells the core; `now` is the clock the gap is measured on.
  explicit ActivityNotes(std::function<void()> reach, Now now = std::chrono::steady_clock::now)
      : reach_(std::move(reach)), now_(std::move(now)) {}

  void note();

 private:
  std::function<void()> reach_;
  Now now_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace varno::app
