#include "session/media/keepalive.h"

namespace varno::session::media {

namespace net = boost::asio;

namespace {

net::awaitable<void> keep_alive(std::shared_ptr<transport::QuicEndpoint> endpoint,
                                std::vector<transport::UdpAddress> candidates, std::chrono::milliseconds period,
                                std::shared_ptr<const std::atomic<bool>> stopped, std::shared_ptr<async::Clock> clock) {
  auto next = clock->now();
  for (;;) {
    // The group's stop flag, checked before every round: a stop that comes while a tick is already on its way
    // sends nothing more.
    if (stopped->load()) co_return;
    for (const auto& candidate : candidates) (void)endpoint->udp_send_to(candidate);
    next += period;
    auto pause = clock->sleep_until(next);
    co_await std::move(pause);
  }
}

}  // namespace

KeepAlive::KeepAlive(async::TaskGroup task) : task_(std::move(task)) {}

void KeepAlive::stop() { task_.stop(); }

KeepAlive spawn_keepalive(net::any_io_executor executor, std::shared_ptr<transport::QuicEndpoint> endpoint,
                          std::vector<transport::UdpAddress> candidates, std::chrono::milliseconds period,
                          std::shared_ptr<async::Clock> clock) {
  async::TaskGroup task(std::move(executor));
  task.spawn(keep_alive(std::move(endpoint), std::move(candidates), period, task.stop_flag(), std::move(clock)));
  return KeepAlive(std::move(task));
}

}  // namespace varno::session::media
