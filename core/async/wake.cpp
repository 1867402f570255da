#include "async/wake.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/recycling_allocator.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <optional>

namespace varno::async {

namespace net = boost::asio;

namespace {

bool cancelled(const net::cancellation_state& state) { return state.cancelled() != net::cancellation_type::none; }

}  // namespace

std::uint64_t Wake::changes() {
  std::lock_guard lock(list_->mutex);
  return list_->changes;
}

net::awaitable<void> Wake::wait() { return wait_since(changes()); }

net::awaitable<void> Wake::wait_since(std::uint64_t seen) {
  auto waited = wait_since(seen, as_error_code);
  const auto ended = co_await std::move(waited);
  if (ended) throw boost::system::system_error(ended);
}

net::awaitable<boost::system::error_code> Wake::wait_since(std::uint64_t seen, AsErrorCode) {
  return wait_since(seen, std::chrono::steady_clock::time_point::max(), as_error_code);
}

net::awaitable<boost::system::error_code> Wake::wait_since(std::uint64_t seen,
                                                           std::chrono::steady_clock::time_point until, AsErrorCode) {
  // A task already cancelled does not wait.
  if (cancelled(co_await net::this_coro::cancellation_state)) co_return net::error::operation_aborted;
  // Another task woken with this one may destroy this object before this one resumes: what this one does after
  // its wait goes through the list, which the wait keeps alive.
  const auto list = list_;
  auto once = wait_once(seen, until);
  const auto outcome = co_await std::move(once);
  const auto ended = std::get<0>(outcome);
  // A wake-up that raced the task's cancellation belongs to another waiter.
  if (cancelled(co_await net::this_coro::cancellation_state)) {
    if (!ended) list->notify_one();
    co_return net::error::operation_aborted;
  }
  co_return ended;
}

// Completes with operation_aborted when cancelled, as a value: nothing is thrown on the way.
net::awaitable<std::tuple<boost::system::error_code>> Wake::wait_once(std::uint64_t seen,
                                                                      std::chrono::steady_clock::time_point until) {
  const auto token = net::as_tuple(net::use_awaitable);
  return net::async_initiate<decltype(token), void(boost::system::error_code)>(
      [this, seen, until](auto handler) {
        auto slot = net::get_associated_cancellation_slot(handler);
        net::any_io_executor executor = net::get_associated_executor(handler);
        start_wait(std::move(handler), std::move(executor), slot, seen, until);
      },
      token);
}

// The waiting task's handler is parked in a timer's wait, which its runtime owns, and the list holds only a
// weak reference to it: a task that owns this object and is still waiting when its runtime shuts down is then
// destroyed with the runtime, instead of keeping itself alive through the list. The timer runs until the wait's
// deadline, and is stopped early by a wake-up or a cancellation, which leaves its outcome here first. The lock
// keeps the two apart when the deadline and an early end meet on an executor of several threads.
struct Wake::Parked {
  Parked(const net::any_io_executor& executor, std::chrono::steady_clock::time_point until)
      : timer(executor, until) {}
  std::mutex lock;
  net::steady_timer timer;
  std::optional<boost::system::error_code> outcome;
};

// Ends the parked wait: with the outcome left for it, or at its deadline with timed_out.
class Wake::Unpark {
 public:
  Unpark(std::shared_ptr<List> list, std::shared_ptr<Parked> parked, std::weak_ptr<Waiter> waiter,
         net::any_completion_handler<void(boost::system::error_code)> handler)
      : list_(std::move(list)), parked_(std::move(parked)), waiter_(std::move(waiter)), handler_(std::move(handler)) {}

  void operator()(boost::system::error_code) {
    boost::system::error_code outcome;
    {
      std::lock_guard guard(parked_->lock);
      if (!parked_->outcome) {
        auto waiter = waiter_.lock();
        if (!waiter || !list_->unlist(waiter)) {
          // A wake-up or a cancellation took the waiter as its deadline came: its completion, on the way, ends
          // the wait with what it brings.
          auto& timer = parked_->timer;
          timer.expires_at(net::steady_timer::time_point::max());
          timer.async_wait(std::move(*this));
          return;
        }
        if (waiter->slot.is_connected()) waiter->slot.clear();
        parked_->outcome = net::error::timed_out;
      }
      outcome = *parked_->outcome;
    }
    std::move(handler_)(outcome);
  }

 private:
  std::shared_ptr<List> list_;
  std::shared_ptr<Parked> parked_;
  std::weak_ptr<Waiter> waiter_;
  net::any_completion_handler<void(boost::system::error_code)> handler_;
};

// Waiters are completed only after the lock is released: a woken task may end the owner of this object at
// once, on another thread, and the lock must not be touched after that.
void Wake::start_wait(net::any_completion_handler<void(boost::system::error_code)> handler,
                      net::any_io_executor executor, net::cancellation_slot slot, std::uint64_t seen,
                      std::chrono::steady_clock::time_point until) {
  // From the runtime's thread-local store of recently freed blocks, as Asio's own operations are: a loop that
  // waits many times a second does not go to the heap for each wait.
  auto parked = std::allocate_shared<Parked>(net::recycling_allocator<Parked>(), executor, until);
  auto waiter = std::allocate_shared<Waiter>(net::recycling_allocator<Waiter>(), parked, std::move(executor));
  auto& timer = parked->timer;
  Unpark unpark(list_, std::move(parked), waiter, std::move(handler));
  {
    std::lock_guard lock(list_->mutex);
    if (!list_->pending && list_->changes == seen) {
      // Armed under the lock that lists the waiter: a deadline that has passed already, and fires at once on
      // another thread, finds its waiter listed.
      timer.async_wait(std::move(unpark));
      if (slot.is_connected()) {
        waiter->slot = slot;
        slot.assign([list = list_, weak = std::weak_ptr<Waiter>(waiter)](net::cancellation_type) { list->cancel(weak); });
      }
      list_->waiters.push_back(std::move(waiter));
      return;
    }
    // A change came since the waiter looked: it is woken without taking a kept wake-up.
    if (list_->changes == seen) list_->pending = false;
  }
  timer.async_wait(std::move(unpark));
  complete(std::move(waiter), {});
}

bool Wake::List::unlist(const std::shared_ptr<Waiter>& waiter) {
  std::lock_guard lock(mutex);
  const auto before = waiters.size();
  waiters.remove(waiter);
  return waiters.size() != before;
}

void Wake::List::cancel(const std::weak_ptr<Waiter>& weak) {
  auto waiter = weak.lock();
  if (!waiter) return;
  // A waiter that a notify or its deadline took already is completed as those end it.
  if (unlist(waiter)) complete(std::move(waiter), net::error::operation_aborted);
}

void Wake::notify_one() { list_->notify_one(); }

void Wake::List::notify_one() {
  std::shared_ptr<Waiter> woken;
  {
    std::lock_guard lock(mutex);
    ++changes;
    if (waiters.empty()) {
      pending = true;
      return;
    }
    woken = std::move(waiters.front());
    waiters.pop_front();
  }
  complete(std::move(woken), {});
}

void Wake::notify_all() {
  Waiters woken;
  {
    std::lock_guard lock(list_->mutex);
    ++list_->changes;
    woken.swap(list_->waiters);
  }
  for (auto& waiter : woken) complete(std::move(waiter), {});
}

// Runs the handler on its own executor, where its cancellation slot may also be touched.
void Wake::complete(std::shared_ptr<Waiter> waiter, boost::system::error_code outcome) {
  auto executor = waiter->executor;
  net::post(executor, [waiter = std::move(waiter), outcome] {
    if (waiter->slot.is_connected()) waiter->slot.clear();
    if (auto parked = waiter->parked.lock()) {
      std::lock_guard guard(parked->lock);
      parked->outcome = outcome;
      parked->timer.cancel();
    }
  });
}

}  // namespace varno::async
