#include "session/task_group.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <mutex>
#include <vector>

namespace varno::session::media {

namespace net = boost::asio;

struct TaskGroup::Shared {
  explicit Shared(net::any_io_executor executor) : strand(net::make_strand(std::move(executor))) {}

  net::strand<net::any_io_executor> strand;
  std::mutex mutex;
  bool stopped = false;
  // One signal a task: a signal has a single slot. Touched on the strand only, once handed to a task.
  std::vector<std::shared_ptr<net::cancellation_signal>> stops;
};

TaskGroup::TaskGroup(net::any_io_executor executor) : shared_(std::make_shared<Shared>(std::move(executor))) {}

TaskGroup::~TaskGroup() {
  if (shared_) stop();
}

void TaskGroup::spawn(net::awaitable<void> task) {
  auto stop = std::make_shared<net::cancellation_signal>();
  // Under the lock, so that a stop() on another thread emits only after the slot was connected here.
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopped) return;
  shared_->stops.push_back(stop);
  // The task's frame reaches the signal until it has finished, so the completion keeps the signal alive.
  net::co_spawn(shared_->strand, std::move(task),
                net::bind_cancellation_slot(stop->slot(), [stop](std::exception_ptr) {}));
}

void TaskGroup::stop() {
  std::vector<std::shared_ptr<net::cancellation_signal>> stops;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopped) return;
    shared_->stopped = true;
    stops.swap(shared_->stops);
  }
  // The tasks run on the strand, the only place where their cancellation slots may be touched.
  net::post(shared_->strand, [stops = std::move(stops)] {
    for (const auto& stop : stops) stop->emit(net::cancellation_type::terminal);
  });
}

}  // namespace varno::session::media
