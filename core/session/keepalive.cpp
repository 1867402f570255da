#include "session/keepalive.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno::session::media {

namespace net = boost::asio;

namespace {

net::awaitable<void> keep_alive(std::shared_ptr<QuicEndpoint> endpoint, std::vector<UdpAddress> candidates,
                                std::chrono::milliseconds period, std::shared_ptr<std::atomic<bool>> stopped) {
  net::steady_timer timer(co_await net::this_coro::executor);
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    // Checked before every round: a stop that comes while a tick is already on its way sends nothing more.
    if (stopped->load()) co_return;
    for (const auto& candidate : candidates) (void)endpoint->udp_send_to(candidate);
    next += period;
    timer.expires_at(next);
    auto [ec] = co_await timer.async_wait(net::as_tuple(net::use_awaitable));
    if (ec) co_return;
  }
}

}  // namespace

KeepAlive::KeepAlive(std::shared_ptr<std::atomic<bool>> stopped, TaskGroup task)
    : stopped_(std::move(stopped)), task_(std::move(task)) {}

KeepAlive::~KeepAlive() {
  if (stopped_) stop();
}

void KeepAlive::stop() {
  stopped_->store(true);
  task_.stop();
}

KeepAlive spawn_keepalive(net::any_io_executor executor, std::shared_ptr<QuicEndpoint> endpoint,
                          std::vector<UdpAddress> candidates, std::chrono::milliseconds period) {
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  TaskGroup task(std::move(executor));
  task.spawn(keep_alive(std::move(endpoint), std::move(candidates), period, stopped));
  return KeepAlive(std::move(stopped), std::move(task));
}

}  // namespace varno::session::media
