#pragma once
// The machinery of a session's waits. A wait looks at its own outcome and at the wake-ups that the sharing API
// lends it, in the order the wait names, each time one of them may have changed; the first that is ready
// decides. Wake-ups are watched for the whole wait, so a notification that comes while the wait is busy is
// not lost; the server is watched for PeerLeft the same way where the wait needs it.
#include <boost/asio/awaitable.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "async/clock.h"
#include "session/control/control_receiver.h"
#include "session/signalling/signal_connection.h"
#include "async/wake.h"

namespace varno::session::inline running {

// The wake-up of that number (1, 2, ...) ended the wait.
struct WokenBy {
  unsigned number = 0;
  bool operator==(const WokenBy&) const = default;
};

// How a wait ended: with its own outcome or by a wake-up.
template <class T>
using WaitOutcome = std::variant<T, WokenBy>;

// The end code of a session: 0 without a reason, 1 to 3 the peer's Close reason.
using EndCode = std::uint8_t;

// Completes only when the server reports PeerLeft for this session's join, whatever its reason. The link of a
// share stays open while its session runs, so another viewer can join it and leave: a PeerLeft of another join
// is dropped with every other message. A receive failure silences it for good, and the session's end is then
// noticed on the control channel alone.
[[nodiscard]] boost::asio::awaitable<void> watch_server(SignalConnection& signal, std::string join_id);

struct WaitSources {
  // Whether the wait's own outcome comes first at every look, or first at random half of the time.
  enum class Order : std::uint8_t { own_first, random };

  // Decides the wait's own outcome without waiting; true once it is decided (the caller keeps it).
  std::function<bool()> poll_own;
  // The next instant at which poll_own may decide without anything arriving.
  std::function<std::optional<async::Clock::time_point>()> deadline;
  ControlReceiver* control = nullptr;
  // Watched for PeerLeft of `join_id` when given; `peer_left` is raised then.
  SignalConnection* server = nullptr;
  std::string join_id;
  std::shared_ptr<std::atomic<bool>> peer_left;
  std::vector<std::shared_ptr<async::Wake>> wakes;
  Order order = Order::own_first;
  std::shared_ptr<async::Clock> clock;
};

// 0 when the wait's own outcome was decided, else the number of the wake-up.
[[nodiscard]] boost::asio::awaitable<unsigned> run_session_wait(WaitSources sources);

}  // namespace varno::session::running
