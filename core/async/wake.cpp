#include "async/wake.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno::async {

namespace net = boost::asio;

namespace {

bool cancelled(const net::cancellation_state& state) { return state.cancelled() != net::cancellation_type::none; }

}  // namespace

std::uint64_t Wake::broadcasts() {
  std::lock_guard lock(mutex_);
  return broadcasts_;
}

net::awaitable<bool> Wake::wait() { return wait_since(broadcasts()); }

net::awaitable<bool> Wake::wait_since(std::uint64_t seen) {
  // A task already cancelled does not wait.
  if (cancelled(co_await net::this_coro::cancellation_state)) co_return false;
  const bool woken = co_await wait_once(seen);
  // A wake-up that raced the task's cancellation belongs to another waiter.
  if (woken && cancelled(co_await net::this_coro::cancellation_state)) {
    notify_one();
    co_return false;
  }
  co_return woken;
}

net::awaitable<bool> Wake::wait_once(std::uint64_t seen) {
  return net::async_initiate<const net::use_awaitable_t<>, void(bool)>(
      [this, seen](auto handler) {
        auto slot = net::get_associated_cancellation_slot(handler);
        net::any_io_executor executor =
            net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked);
        start_wait(std::move(handler), std::move(executor), slot, seen);
      },
      net::use_awaitable);
}

// Waiters are completed only after the lock is released: a woken task may end the owner of this object at
// once, on another thread, and the lock must not be touched after that.
void Wake::start_wait(net::any_completion_handler<void(bool)> handler, net::any_io_executor executor,
                      net::cancellation_slot slot, std::uint64_t seen) {
  auto waiter = std::make_shared<Waiter>(std::move(handler), std::move(executor));
  {
    std::lock_guard lock(mutex_);
    // A notify_all the caller has not seen leaves the kept wake-up to the next waiter.
    const bool missed = broadcasts_ != seen;
    if (!missed && !pending_) {
      if (slot.is_connected()) {
        waiter->slot = slot;
        slot.assign([this, weak = std::weak_ptr<Waiter>(waiter)](net::cancellation_type) { cancel(weak); });
      }
      waiters_.push_back(std::move(waiter));
      return;
    }
    if (!missed) pending_ = false;
  }
  complete(std::move(waiter), true);
}

void Wake::cancel(const std::weak_ptr<Waiter>& weak) {
  auto waiter = weak.lock();
  if (!waiter) return;
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    // A waiter that a notify took already is completed as woken.
    const auto before = waiters_.size();
    waiters_.remove(waiter);
    removed = waiters_.size() != before;
  }
  if (removed) complete(std::move(waiter), false);
}

void Wake::notify_one() {
  std::shared_ptr<Waiter> woken;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      pending_ = true;
      return;
    }
    woken = std::move(waiters_.front());
    waiters_.pop_front();
  }
  complete(std::move(woken), true);
}

void Wake::notify_all() {
  std::list<std::shared_ptr<Waiter>> woken;
  {
    std::lock_guard lock(mutex_);
    woken.swap(waiters_);
    pending_ = true;
    ++broadcasts_;
  }
  for (auto& waiter : woken) complete(std::move(waiter), true);
}

// Runs the handler on its own executor, where its cancellation slot may also be touched.
void Wake::complete(std::shared_ptr<Waiter> waiter, bool woken) {
  auto executor = waiter->executor;
  net::post(executor, [waiter = std::move(waiter), woken] {
    if (waiter->slot.is_connected()) waiter->slot.clear();
    std::move(waiter->handler)(woken);
  });
}

}  // namespace varno::async
