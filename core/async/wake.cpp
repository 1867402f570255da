#include "async/wake.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace varno::async {

namespace net = boost::asio;

namespace {

bool cancelled(const net::cancellation_state& state) { return state.cancelled() != net::cancellation_type::none; }

}  // namespace

std::uint64_t Wake::changes() {
  std::lock_guard lock(mutex_);
  return changes_;
}

net::awaitable<void> Wake::wait() { return wait_since(changes()); }

net::awaitable<void> Wake::wait_since(std::uint64_t seen) {
  auto waited = wait_since(seen, as_error_code);
  const auto ended = co_await std::move(waited);
  if (ended) throw boost::system::system_error(ended);
}

net::awaitable<boost::system::error_code> Wake::wait_since(std::uint64_t seen, AsErrorCode) {
  // A task already cancelled does not wait.
  if (cancelled(co_await net::this_coro::cancellation_state)) co_return net::error::operation_aborted;
  auto once = wait_once(seen);
  const auto outcome = co_await std::move(once);
  const auto ended = std::get<0>(outcome);
  // A wake-up that raced the task's cancellation belongs to another waiter.
  if (cancelled(co_await net::this_coro::cancellation_state)) {
    if (!ended) notify_one();
    co_return net::error::operation_aborted;
  }
  co_return ended;
}

// Completes with operation_aborted when cancelled, as a value: nothing is thrown on the way.
net::awaitable<std::tuple<boost::system::error_code>> Wake::wait_once(std::uint64_t seen) {
  const auto token = net::as_tuple(net::use_awaitable);
  return net::async_initiate<decltype(token), void(boost::system::error_code)>(
      [this, seen](auto handler) {
        auto slot = net::get_associated_cancellation_slot(handler);
        net::any_io_executor executor =
            net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked);
        start_wait(std::move(handler), std::move(executor), slot, seen);
      },
      token);
}

// Waiters are completed only after the lock is released: a woken task may end the owner of this object at
// once, on another thread, and the lock must not be touched after that.
//
// The waiting task's handler is parked in a timer's wait, which its runtime owns, and the list holds only a
// small handler that ends that wait: a task that owns this object and is still waiting when its runtime shuts
// down is then destroyed with the runtime, instead of keeping itself alive through the list.
void Wake::start_wait(net::any_completion_handler<void(boost::system::error_code)> handler,
                      net::any_io_executor executor, net::cancellation_slot slot, std::uint64_t seen) {
  auto parked = std::make_shared<net::steady_timer>(executor, net::steady_timer::time_point::max());
  auto outcome = std::make_shared<boost::system::error_code>(net::error::operation_aborted);
  parked->async_wait([handler = std::move(handler), parked, outcome](boost::system::error_code) mutable {
    std::move(handler)(*outcome);
  });
  // Runs on the task's executor (see complete), where the timer may be touched.
  net::any_completion_handler<void(boost::system::error_code)> release =
      [weak = std::weak_ptr<net::steady_timer>(parked), outcome](boost::system::error_code ended) {
    *outcome = ended;
    if (auto timer = weak.lock()) timer->cancel();
  };
  auto waiter = std::make_shared<Waiter>(std::move(release), std::move(executor));
  {
    std::lock_guard lock(mutex_);
    if (!pending_ && changes_ == seen) {
      if (slot.is_connected()) {
        waiter->slot = slot;
        slot.assign([this, weak = std::weak_ptr<Waiter>(waiter)](net::cancellation_type) { cancel(weak); });
      }
      waiters_.push_back(std::move(waiter));
      return;
    }
    // A change came since the waiter looked: it is woken without taking a kept wake-up.
    if (changes_ == seen) pending_ = false;
  }
  complete(std::move(waiter), {});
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
  if (removed) complete(std::move(waiter), net::error::operation_aborted);
}

void Wake::notify_one() {
  std::shared_ptr<Waiter> woken;
  {
    std::lock_guard lock(mutex_);
    ++changes_;
    if (waiters_.empty()) {
      pending_ = true;
      return;
    }
    woken = std::move(waiters_.front());
    waiters_.pop_front();
  }
  complete(std::move(woken), {});
}

void Wake::notify_all() {
  std::list<std::shared_ptr<Waiter>> woken;
  {
    std::lock_guard lock(mutex_);
    ++changes_;
    woken.swap(waiters_);
  }
  for (auto& waiter : woken) complete(std::move(waiter), {});
}

// Runs the handler on its own executor, where its cancellation slot may also be touched.
void Wake::complete(std::shared_ptr<Waiter> waiter, boost::system::error_code outcome) {
  auto executor = waiter->executor;
  net::post(executor, [waiter = std::move(waiter), outcome] {
    if (waiter->slot.is_connected()) waiter->slot.clear();
    std::move(waiter->handler)(outcome);
  });
}

}  // namespace varno::async
