#include "async/task_group.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "async/wake.h"
#include "async/within.h"

namespace varno::async {

namespace net = boost::asio;

namespace {

// A group made on a strand, as a group started from another group's task is, shares that strand: its tasks could
// not run beside the strand's other work anyway, and a strand of a strand costs each of their steps a second
// hand-over, with allocations.
TaskGroup::Strand strand_for(net::any_io_executor executor) {
  if (const auto* strand = executor.target<TaskGroup::Strand>()) return *strand;
  return net::make_strand(std::move(executor));
}

}  // namespace

struct TaskGroup::Shared {
  explicit Shared(net::any_io_executor executor) : strand(strand_for(std::move(executor))) {}

  Strand strand;
  mutable std::mutex mutex;
  // Written under the mutex; tasks read it without.
  std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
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
  if (shared_->stopped->load()) return;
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
    if (shared_->stopped->load()) return;
    shared_->stopped->store(true);
    for (const auto& [id, stop] : shared_->running) stops.push_back(stop);
  }
  // Posted even from the strand: emitted at once, the signal of the task that calls stop() would make Boost
  // 1.81's co_spawn throw operation_aborted out of the executor's run loop when that task then ends without
  // suspending.
  net::post(shared_->strand, [stops = std::move(stops)] {
    for (const auto& stop : stops) stop->emit(net::cancellation_type::terminal);
  });
}

std::shared_ptr<const std::atomic<bool>> TaskGroup::stop_flag() const { return shared_->stopped; }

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
  auto ended = within(limit, wait());
  co_return co_await std::move(ended);
}

}  // namespace varno::async
