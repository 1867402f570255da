#include "session/control/clipboard_gate.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "session/control/pace_reading.h"
#include "session/control/status_cells.h"
#include "session/control/update_orders.h"
#include "session/control/update_offer.h"
#include "session/control/video_stats.h"

namespace varno::session::inline control {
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
  varno::media::PaceLimit pace;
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

// One task that takes update orders until it is cancelled or the orders close.
struct OrderTaker {
  net::io_context io;
  std::vector<std::string> taken;
  bool ended = false;
  net::cancellation_signal cancel;

  explicit OrderTaker(UpdateOrders& orders) {
    net::co_spawn(
        io,
        [&]() -> net::awaitable<void> {
          while (auto order = co_await orders.next()) taken.push_back(std::move(*order));
          ended = true;
        },
        net::bind_cancellation_slot(cancel.slot(), net::detached));
    io.poll();
  }
  ~OrderTaker() {
    cancel.emit(net::cancellation_type::terminal);
    io.poll();
  }
};

TEST(UpdateOrders, HandsEachOrderOutOnceTheLatestFirst) {
  UpdateOrders orders;
  EXPECT_EQ(orders.latest(), std::nullopt);
  orders.order("2.4.0");
  orders.order("2.5.0");
  OrderTaker taker(orders);
  EXPECT_EQ(taker.taken, std::vector<std::string>{"2.5.0"});
  taker.io.poll();
  EXPECT_EQ(taker.taken, std::vector<std::string>{"2.5.0"}) << "an order is handed out once";
  // The viewer asked again: the same version ordered again is a new order.
  orders.order("2.5.0");
  taker.io.poll();
  EXPECT_EQ(taker.taken, (std::vector<std::string>{"2.5.0", "2.5.0"}));
  orders.order("2.6.0");
  taker.io.poll();
  EXPECT_EQ(taker.taken, (std::vector<std::string>{"2.5.0", "2.5.0", "2.6.0"}));
  EXPECT_EQ(orders.latest(), "2.6.0");
  EXPECT_FALSE(taker.ended);
}

TEST(UpdateOrders, CloseEndsTheRunningWaitAndEveryLaterOne) {
  UpdateOrders orders;
  OrderTaker running(orders);
  EXPECT_FALSE(running.ended);
  orders.close();
  running.io.poll();
  EXPECT_TRUE(running.ended);

  orders.order("3.0.0");
  OrderTaker later(orders);
  EXPECT_TRUE(later.ended);
  EXPECT_TRUE(later.taken.empty()) << "no order is handed out once the session is over";
}

TEST(UpdateOrders, ACancelledWaitTakesNothing) {
  UpdateOrders orders;
  {
    OrderTaker cancelled(orders);
  }
  orders.order("2.5.0");
  OrderTaker next(orders);
  EXPECT_EQ(next.taken, std::vector<std::string>{"2.5.0"});
}

}  // namespace
}  // namespace varno::session::control
