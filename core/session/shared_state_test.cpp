#include "session/clipboard_gate.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "session/pace_reading.h"
#include "session/status_cells.h"
#include "session/stop_signal.h"
#include "session/update_offer.h"
#include "session/video_stats.h"

namespace varno::session {
namespace {

namespace net = boost::asio;

TEST(ClipboardGate, OpenOnlyWhenSwitchedOnAllowedAndPossible) {
  struct Case {
    const char* name;
    bool allowed, possible, on;
    bool open_at_start;
    bool open_after_on;  // after set_open(true)
  };
  const auto cases = std::to_array<Case>({
      {"allowed, possible, on", true, true, true, true, true},
      {"allowed, possible, off", true, true, false, false, true},
      {"not allowed", false, true, true, false, false},
      {"not possible", true, false, true, false, false},
      {"neither", false, false, true, false, false},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardGate gate(c.allowed, c.possible, c.on);
    const ClipboardGate copy = gate;
    EXPECT_EQ(gate.is_open(), c.open_at_start);
    EXPECT_FALSE(gate.set_open(false));
    EXPECT_FALSE(copy.is_open());
    EXPECT_EQ(gate.set_open(true), c.open_after_on);
    EXPECT_EQ(copy.is_open(), c.open_after_on) << "copies share the switch";
  }
}

TEST(UpdateOffer, EmptyUntilOfferedThenTheLatest) {
  UpdateOffer offer;
  EXPECT_EQ(offer.offered_version(), "");
  offer.set("2.4.0");
  offer.set("2.5.1");
  EXPECT_EQ(offer.offered_version(), "2.5.1");
}

TEST(PaceReading, InitialValuesAndScale) {
  PaceLimit pace;
  EXPECT_EQ(pace_factor(pace), 1.0);
  EXPECT_FALSE(pace_hold(pace));
  pace.set_limit(250);
  pace.set_hold(true);
  EXPECT_EQ(pace_factor(pace), 0.25);
  EXPECT_TRUE(pace_hold(pace));
}

TEST(StatusCells, StartCleared) {
  const StatusCells cells;
  EXPECT_FALSE(cells.admin_unreachable.load());
  EXPECT_EQ(cells.admin_unreachable_reason.load(), 0);
  EXPECT_FALSE(cells.screen_hidden.load());
}

// What the sharer said, as the viewer's video statistics read it: a reason outside 0 to 2 reads as 0.
TEST(VideoStats, ReadTheStatusCells) {
  struct Case {
    std::int32_t said;
    std::uint32_t read;
  };
  for (const auto c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{-1, 0}, Case{7, 0},
                       Case{std::numeric_limits<std::int32_t>::min(), 0}}) {
    SCOPED_TRACE(c.said);
    StatusCells cells;
    EXPECT_FALSE(VideoStats::flag_a(cells));
    EXPECT_FALSE(VideoStats::flag_b(cells));
    cells.admin_unreachable_reason = c.said;
    cells.admin_unreachable = true;
    EXPECT_TRUE(VideoStats::flag_a(cells));
    EXPECT_EQ(VideoStats::unreachable_reason(cells), c.read);
    EXPECT_FALSE(VideoStats::flag_b(cells));
    cells.screen_hidden = true;
    EXPECT_TRUE(VideoStats::flag_b(cells));
  }
}

// Two waiters on the stop signal, each counting its wake-ups until it is cancelled.
struct Waiters {
  net::io_context io;
  std::array<int, 2> woken{};
  std::array<net::cancellation_signal, 2> cancel;

  explicit Waiters(StopSignal& signal) {
    for (std::size_t i = 0; i < woken.size(); ++i) {
      net::co_spawn(
          io,
          [&signal, &count = woken[i]]() -> net::awaitable<void> {
            while (co_await signal.wait([] { return false; })) ++count;
          },
          net::bind_cancellation_slot(cancel[i].slot(), net::detached));
    }
    io.poll();
  }
  ~Waiters() {
    for (auto& c : cancel) c.emit(net::cancellation_type::terminal);
    io.poll();
  }
};

TEST(StopSignal, RaiseSetsTheFlagAndWakesEveryWaiterEachTime) {
  StopSignal signal;
  EXPECT_FALSE(signal.is_raised());
  Waiters w(signal);
  signal.raise();
  w.io.poll();
  EXPECT_TRUE(signal.is_raised());
  EXPECT_TRUE(signal.stop_flag()->is_raised());
  EXPECT_EQ(w.woken, (std::array{1, 1}));
  signal.raise();
  w.io.poll();
  EXPECT_TRUE(signal.is_raised());
  EXPECT_EQ(w.woken, (std::array{2, 2}));
  EXPECT_EQ(signal.update_order(), std::nullopt);
}

TEST(StopSignal, UpdateOrdersKeepTheLatestAndWakeEveryWaiter) {
  StopSignal signal;
  Waiters w(signal);
  signal.order_update("2.4.0");
  w.io.poll();
  signal.order_update("2.5.0");
  w.io.poll();
  EXPECT_EQ(signal.update_order(), "2.5.0");
  EXPECT_EQ(w.woken, (std::array{2, 2}));
  EXPECT_FALSE(signal.is_raised());
}

TEST(StopSignal, AWaitWhoseStateHoldsEndsAtOnce) {
  StopSignal signal;
  signal.raise();
  net::io_context io;
  bool woken = false;
  net::co_spawn(
      io, [&]() -> net::awaitable<void> { woken = co_await signal.wait([&] { return signal.is_raised(); }); },
      net::detached);
  io.poll();
  EXPECT_TRUE(woken);
}

TEST(StopSignal, KeepsNoWakeUpForLaterWaiters) {
  StopSignal signal;
  signal.raise();
  Waiters w(signal);
  w.io.poll();
  EXPECT_EQ(w.woken, (std::array{0, 0}));
  signal.order_update("3.0.0");
  w.io.poll();
  EXPECT_EQ(w.woken, (std::array{1, 1}));
}

}  // namespace
}  // namespace varno::session
