#pragma once
// Tells the server that a running session is in use: the viewer notes its user's input, the sharer the pictures
// it sends. A note sends SessionActive when none was sent yet or the last one is at least a minute old, so
// that frequent notes cost nothing. Notes come from several threads (the UI's and the video task's).
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "async/clock.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::inline running {

inline constexpr std::chrono::seconds session_active_every{60};

class SessionActivity {
 public:
  SessionActivity(SignalSender sender, std::string join_id, std::shared_ptr<async::Clock> clock)
      : sender_(std::move(sender)), join_id_(std::move(join_id)), clock_(std::move(clock)) {}

  // Sends the notice when it is due; one that finds the connection closed is dropped.
  void note();

 private:
  const SignalSender sender_;
  const std::string join_id_;
  const std::shared_ptr<async::Clock> clock_;
  std::mutex lock_;
  std::optional<async::Clock::time_point> last_sent_;
};

}  // namespace varno::session::running
