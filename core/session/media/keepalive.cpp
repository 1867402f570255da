#include "session/media/keepalive.h"

namespace varno::session::media {

namespace net = boost::asio;

namespace {

net::awaitable<void> keep_alive(std::shared_ptr<QuicEndpoint> endpoint, std::vector<UdpAddress> candidates,
                                std::chrono::milliseconds period, std::shared_ptr<std::atomic<bool>> stopped,
                                std::shared_ptr<async::Clock> clock) {
  auto next = clock->now();
  for (;;) {
    // Checked before every round: a stop that comes while a tick is already on its way sends nothing more.
    if (stopped->load()) co_return;
    for (const auto& candidate : candidates) (void)endpoint->udp_send_to(candidate);
    next += period;
    auto pause = clock->sleep_until(next);
    co_await std::move(pause);
  }
}

}  // namespace

KeepAlive::KeepAlive(std::shared_ptr<std::atomic<bool>> stopped, async::TaskGroup task)
    : stopped_(std::move(stopped)), task_(std::move(task)) {}

KeepAlive::~KeepAlive() {
  if (stopped_) stop();
}

void KeepAlive::stop() {
  stopped_->store(true);
  task_.stop();
}

KeepAlive spawn_keepalive(net::any_io_executor executor, std::shared_ptr<QuicEndpoint> endpoint,
                          std::vector<UdpAddress> candidates, std::chrono::milliseconds period,
                          std::shared_ptr<async::Clock> clock) {
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  async::TaskGroup task(std::move(executor));
  task.spawn(keep_alive(std::move(endpoint), std::move(candidates), period, stopped, std::move(clock)));
  return KeepAlive(std::move(stopped), std::move(task));
}

}  // namespace varno::session::media
