#include "session/running/viewer_video_select.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <optional>
#include <random>

namespace varno::session::inline running {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

namespace {

std::optional<VideoSelected> poll_idle(VideoIdleQueue& idle) {
  if (auto last = idle.try_pop()) return VideoSelected(VideoIdleFrame{*last});
  return std::nullopt;
}

std::optional<VideoSelected> poll_tick(PeriodicTimer& timer) {
  const auto now = timer.clock->now();
  if (now < timer.next) return std::nullopt;
  const auto at = timer.next;
  timer.next = now + timer.period;
  return VideoSelected(VideoTick{at});
}

// The datagram branch of the wait. The record goes to `taken` rather than into the branch's result: the race
// throws away the result of a branch that ends after the winner, and a datagram taken off the link would be lost
// with it. A failure of the link is only the result; it stays, and the next read meets it again.
net::awaitable<std::optional<SecureError>> receive_into(SecureConnection connection,
                                                        std::optional<MessageRecord>& taken) {
  auto receiving = connection.receive_datagram();
  auto datagram = co_await std::move(receiving);
  if (!datagram) co_return std::move(datagram.error());
  taken = std::move(*datagram);
  co_return std::nullopt;
}

}  // namespace

net::awaitable<VideoSelected> viewer_video_select(SecureConnection connection, std::shared_ptr<VideoIdleQueue> idle,
                                                  PeriodicTimer& timer) {
  thread_local std::minstd_rand order(std::random_device{}());
  for (;;) {
    // The datagram branch cannot be looked at without waiting; its turn comes in the wait below.
    if (order() % 2 == 0) {
      if (auto r = poll_idle(*idle)) co_return std::move(*r);
      if (auto r = poll_tick(timer)) co_return std::move(*r);
    } else {
      if (auto r = poll_tick(timer)) co_return std::move(*r);
      if (auto r = poll_idle(*idle)) co_return std::move(*r);
    }
    // The idle and tick branches only wait here and take nothing, so a datagram that came with one of them goes
    // first, and the idle value or the tick is there for the next select.
    std::optional<MessageRecord> taken;
    std::optional<SecureError> failed;
    auto datagram = receive_into(connection, taken);
    auto tick = timer.clock->sleep_until(timer.next);
    if (idle->ended()) {
      auto first = co_await (std::move(datagram) || std::move(tick));
      if (first.index() == 0) failed = std::get<0>(std::move(first));
    } else {
      auto idle_came = idle->ready();
      auto first = co_await (std::move(datagram) || std::move(idle_came) || std::move(tick));
      if (first.index() == 0) failed = std::get<0>(std::move(first));
    }
    if (taken) co_return VideoSelected(std::move(*taken));
    if (failed) co_return VideoSelected(std::move(*failed));
  }
}

}  // namespace varno::session::running
