#include "transport/async_signal.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace varno {

namespace net = boost::asio;

void AsyncSignal::notify() {
  std::lock_guard lock(mutex_);
  notify_locked();
}

void AsyncSignal::notify_all() {
  std::lock_guard lock(mutex_);
  while (!waiters_.empty()) notify_locked();
  pending_ = true;
}

void AsyncSignal::notify_locked() {
  if (waiters_.empty()) {
    pending_ = true;
    return;
  }
  auto waiter = std::move(waiters_.front());
  waiters_.pop_front();
  waiter->notified = true;
  // The timer belongs to the waiting task's executor, so it is touched there only.
  net::post(waiter->timer.get_executor(), [waiter] { waiter->timer.cancel(); });
}

net::awaitable<bool> AsyncSignal::wait() {
  // A task already cancelled does not wait: the timer wait below would throw before it could be woken.
  if ((co_await net::this_coro::cancellation_state).cancelled() != net::cancellation_type::none) co_return false;
  auto waiter = std::make_shared<Waiter>(co_await net::this_coro::executor);
  waiter->timer.expires_at(net::steady_timer::time_point::max());
  {
    std::lock_guard lock(mutex_);
    if (pending_) {
      pending_ = false;
      co_return true;
    }
    waiters_.push_back(waiter);
  }
  (void)co_await waiter->timer.async_wait(net::as_tuple(net::use_awaitable));
  const bool cancelled = (co_await net::this_coro::cancellation_state).cancelled() != net::cancellation_type::none;
  std::lock_guard lock(mutex_);
  if (!waiter->notified) {
    std::erase(waiters_, waiter);
    co_return false;
  }
  if (cancelled) {
    notify_locked();
    co_return false;
  }
  co_return true;
}

}  // namespace varno
