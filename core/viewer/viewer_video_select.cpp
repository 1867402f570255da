#include "viewer/viewer_video_select.h"

#include <optional>
#include <random>

#include "async/race.h"

namespace varno::viewer {

namespace net = boost::asio;

namespace {

std::optional<VideoSelected> poll_idle(media::VideoIdleQueue& idle) {
  if (auto last = idle.try_pop()) return VideoSelected(VideoIdleFrame{*last});
  return std::nullopt;
}

std::optional<VideoSelected> poll_tick(PeriodicTimer& timer, const std::optional<TimerRest>& rest) {
  const auto now = timer.clock->now();
  if (rest) {
    if (rest->wake->changes() == rest->seen) return std::nullopt;
    timer.next = now + timer.period;
    return VideoSelected(VideoTick{now});
  }
  if (now < timer.next) return std::nullopt;
  const auto at = timer.next;
  timer.next = now + timer.period;
  return VideoSelected(VideoTick{at});
}

// The datagram branch of the wait. The record goes to `taken` rather than into the branch's result, so that a
// datagram taken off the link just as the branch is stopped is given all the same. A failure of the link is only
// the result, looked at when this branch won; it stays, and the next read meets it again.
net::awaitable<std::optional<secure::SecureError>> receive_into(secure::SecureConnection connection,
                                                                std::optional<secure::MessageRecord>& taken) {
  auto receiving = connection.receive_datagram();
  auto datagram = co_await std::move(receiving);
  if (!datagram) co_return std::move(datagram.error());
  taken = std::move(*datagram);
  co_return std::nullopt;
}

// The other branches of the wait: the idle queue's next value or the tick, whichever comes first. Both only wait
// and take nothing.
net::awaitable<void> idle_or_tick(std::shared_ptr<media::VideoIdleQueue> idle, net::awaitable<void> tick) {
  auto came = idle->ready();
  auto first = async::race(std::move(came), std::move(tick));
  (void)co_await std::move(first);
}

}  // namespace

net::awaitable<VideoSelected> viewer_video_select(secure::SecureConnection connection,
                                                  std::shared_ptr<media::VideoIdleQueue> idle, PeriodicTimer& timer,
                                                  std::optional<TimerRest> rest) {
  thread_local std::minstd_rand order(std::random_device{}());
  for (;;) {
    // The datagram branch cannot be looked at without waiting; its turn comes in the wait below.
    if (order() % 2 == 0) {
      if (auto r = poll_idle(*idle)) co_return std::move(*r);
      if (auto r = poll_tick(timer, rest)) co_return std::move(*r);
    } else {
      if (auto r = poll_tick(timer, rest)) co_return std::move(*r);
      if (auto r = poll_idle(*idle)) co_return std::move(*r);
    }
    // The idle and tick branches only wait here and take nothing, so a datagram that came with one of them goes
    // first, and the idle value or the tick is there for the next select.
    std::optional<secure::MessageRecord> taken;
    std::optional<secure::SecureError> failed;
    auto datagram = receive_into(connection, taken);
    auto tick = rest ? rest->wake->wait_since(rest->seen) : timer.clock->sleep_until(timer.next);
    // An ended idle queue has nothing more to wait for.
    auto other = idle->ended() ? std::move(tick) : idle_or_tick(idle, std::move(tick));
    auto first = async::race(std::move(datagram), std::move(other));
    auto ended = co_await std::move(first);
    if (ended.first == 0) failed = std::move(*ended.a);
    if (taken) co_return VideoSelected(std::move(*taken));
    if (failed) co_return VideoSelected(std::move(*failed));
  }
}

}  // namespace varno::viewer
