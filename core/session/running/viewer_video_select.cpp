#include "session/running/viewer_video_select.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <random>

namespace varno::session::inline running {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

namespace {

std::optional<VideoSelected> poll_idle(VideoIdleQueue& idle) {
  if (auto last = idle.try_pop()) return VideoSelected(std::in_place_index<2>, *last);
  return std::nullopt;
}

std::optional<VideoSelected> poll_tick(PeriodicTimer& timer) {
  const auto now = timer.clock->now();
  if (now < timer.next) return std::nullopt;
  const auto at = timer.next;
  timer.next = now + timer.period;
  return VideoSelected(std::in_place_index<3>, VideoTick{at});
}

VideoSelected from_datagram(std::expected<MessageRecord, SecureError> datagram) {
  if (!datagram) return VideoSelected(std::in_place_index<1>, std::move(datagram.error()));
  return VideoSelected(std::in_place_index<0>, std::move(*datagram));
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
    auto datagram = connection.receive_datagram();
    auto tick = timer.clock->sleep_until(timer.next);
    if (idle->ended()) {
      auto first = co_await (std::move(datagram) || std::move(tick));
      if (first.index() == 0) co_return from_datagram(std::get<0>(std::move(first)));
    } else {
      auto idle_came = idle->ready();
      auto first = co_await (std::move(datagram) || std::move(idle_came) || std::move(tick));
      if (first.index() == 0) co_return from_datagram(std::get<0>(std::move(first)));
    }
  }
}

}  // namespace varno::session::running
