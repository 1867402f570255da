#pragma once
// The machinery of a session's waits. A wait looks at its own outcome, decided from the session's events, and
// at the wake-ups that the sharing API lends it, in the order the wait names, each time one of them may have
// changed; the first that is ready decides. The wait runs on the session's strand, beside the session's reader
// tasks, and only reads what they recorded: a wait that is dropped takes nothing with it.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "async/clock.h"
#include "async/task_group.h"
#include "async/wake.h"
#include "session/control/peer_events.h"
#include "session/session_timing.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::inline running {

// A wake-up that the sharing API lends a wait, under the name of the notice it brings. Each wait has an enum of
// its notices; the wait looks at them in the order it is given them.
template <class Notice>
struct NoticeWake {
  Notice notice;
  std::shared_ptr<async::Wake> wake;
};
template <class Notice>
using NoticeWakes = std::vector<NoticeWake<Notice>>;

// How a wait ended: with its own outcome or by one of its notices.
template <class T, class Notice>
using WaitOutcome = std::variant<T, Notice>;

// The server watch of a running session: records the server's PeerLeft for this session's join, whatever its
// reason, and once the grace for the peer's Close has passed without one, that the peer left without it. The
// link of a share stays open while its session runs, so another viewer can join it and leave: a PeerLeft of
// another join is dropped with every other message. A receive failure ends the watch with nothing recorded,
// and the session's end is then noticed on the control channel alone. Run it on the strand where `events` is
// kept.
[[nodiscard]] boost::asio::awaitable<void> watch_server(std::shared_ptr<SignalConnection> signal, std::string join_id,
                                                        std::shared_ptr<PeerEvents> events, SessionTiming timing);

struct WaitSources {
  // Whether the wait's own outcome comes first at every look, or first at random half of the time.
  enum class Order : std::uint8_t { own_first, random };

  // Decides the wait's own outcome without waiting; true once it is decided. Called on the session's strand;
  // it holds what it reads and writes, so that it outlives a caller that gave up.
  std::function<bool()> poll_own;
  // An instant at which poll_own may decide without an event.
  std::optional<async::Clock::time_point> deadline;
  // Filled from the wait's notices, in their order.
  std::vector<std::shared_ptr<async::Wake>> wakes;
  Order order = Order::own_first;
  std::shared_ptr<async::Clock> clock;
};

// 0 when the wait's own outcome was decided, else the number of the wake-up. The wait runs on `strand`, the
// session's, and looks again at every change of `events`. A wake-up that the wait took but did not report
// (another branch decided first) is given back, so that a stored notice reaches the next wait. A cancelled wait
// ends with operation_aborted, as Asio's operations do.
[[nodiscard]] boost::asio::awaitable<unsigned> run_session_wait(async::TaskGroup::Strand strand,
                                                                std::shared_ptr<PeerEvents> events,
                                                                WaitSources sources);

// run_session_wait with the sources' wake-ups taken from the notices: none when the wait's own outcome was
// decided, else the notice that ended it.
template <class Notice>
[[nodiscard]] boost::asio::awaitable<std::optional<Notice>> run_notice_wait(async::TaskGroup::Strand strand,
                                                                            std::shared_ptr<PeerEvents> events,
                                                                            WaitSources sources,
                                                                            NoticeWakes<Notice> notices) {
  for (const auto& notice : notices) sources.wakes.push_back(notice.wake);
  auto wait = run_session_wait(std::move(strand), std::move(events), std::move(sources));
  const unsigned woken = co_await std::move(wait);
  if (woken == 0) co_return std::nullopt;
  co_return notices[woken - 1].notice;
}

}  // namespace varno::session::running
