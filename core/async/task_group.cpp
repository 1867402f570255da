#include "async/task_group.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "async/wake.h"

namespace varno::async {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;

struct TaskGroup::Shared {
  explicit Shared(net::any_io_executor executor) : strand(net::make_strand(std::move(executor))) {}

  Strand strand;
  mutable std::mutex mutex;
  bool stopped = false;
  std::uint64_t next_id = 0;
  // One signal a running task: a signal has a single slot. Emitted on the strand only, where the tasks run.
  std::map<std::uint64_t, std::shared_ptr<net::cancellation_signal>> running;
  Wake ended;
};

TaskGroup::TaskGroup(net::any_io_executor executor) : shared_(std::make_shared<Shared>(std::move(executor))) {}

TaskGroup::~TaskGroup() {
  if (shared_) stop();
}

const TaskGroup::Strand& TaskGroup::strand() const { return shared_->strand; }

void TaskGroup::spawn(net::awaitable<void> task) {
  auto stop = std::make_shared<net::cancellation_signal>();
  // Under the lock, so that a stop() on another thread emits only after the slot was connected here.
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopped) return;
  const auto id = shared_->next_id++;
  shared_->running.emplace(id, stop);
  // The task's frame reaches the signal until it has finished, so the completion keeps the signal alive; it
  // holds the group's record too, so the last task to end may outlive the group.
  net::co_spawn(shared_->strand, std::move(task),
                net::bind_cancellation_slot(stop->slot(), [stop, shared = shared_, id](std::exception_ptr) {
                  {
                    std::lock_guard lock(shared->mutex);
                    shared->running.erase(id);
                  }
                  shared->ended.notify_all();
                }));
}

void TaskGroup::stop() {
  std::vector<std::shared_ptr<net::cancellation_signal>> stops;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopped) return;
    shared_->stopped = true;
    for (const auto& [id, stop] : shared_->running) stops.push_back(stop);
  }
  net::post(shared_->strand, [stops = std::move(stops)] {
    for (const auto& stop : stops) stop->emit(net::cancellation_type::terminal);
  });
}

std::size_t TaskGroup::running() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->running.size();
}

net::awaitable<void> TaskGroup::wait() {
  auto shared = shared_;
  auto ended = shared->ended.wait_until([shared] {
    std::lock_guard lock(shared->mutex);
    return shared->running.empty();
  });
  co_await std::move(ended);
}

net::awaitable<bool> TaskGroup::stop_and_wait(std::chrono::steady_clock::duration limit) {
  stop();
  net::steady_timer timer(co_await net::this_coro::executor, limit);
  auto ended = wait();
  auto deadline = timer.async_wait(net::as_tuple(net::use_awaitable));
  auto first = co_await (std::move(ended) || std::move(deadline));
  if (first.index() == 0) co_return true;
  // The deadline ends aborted only when this wait is cancelled: a group that ended first would have won.
  const auto [passed] = std::get<1>(first);
  if (passed == net::error::operation_aborted) throw boost::system::system_error(passed);
  co_return false;
}

}  // namespace varno::async
