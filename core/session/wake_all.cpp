#include "session/wake_all.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace varno::session {

namespace net = boost::asio;

void WakeAll::notify_all() {
  std::vector<std::weak_ptr<Waiter>> woken;
  {
    std::lock_guard guard(lock_);
    woken.swap(waiters_);
  }
  for (const auto& weak : woken) {
    if (auto waiter = weak.lock()) (void)waiter->try_send(boost::system::error_code{});
  }
}

void WakeAll::forget(const std::shared_ptr<Waiter>& waiter) {
  std::lock_guard guard(lock_);
  std::erase_if(waiters_, [&](const std::weak_ptr<Waiter>& weak) {
    return weak.expired() || weak.lock() == waiter;
  });
}

net::awaitable<bool> WakeAll::wait(std::function<bool()> done) {
  auto waiter = std::make_shared<Waiter>(co_await net::this_coro::executor, 1);
  {
    std::lock_guard guard(lock_);
    waiters_.push_back(waiter);
  }
  // Registered first: a change made from here on also leaves its wake-up in the channel.
  if (done()) {
    forget(waiter);
    co_return true;
  }
  auto [ec] = co_await waiter->async_receive(net::as_tuple(net::use_awaitable));
  if (!ec) co_return true;
  forget(waiter);
  co_return false;
}

}  // namespace varno::session
