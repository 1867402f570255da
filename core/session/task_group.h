#pragma once
// Tasks that one step of the media path starts and ends together. Ending them does not wait for them: each is
// asked to stop and finishes on its own, so that an operation slow to notice cannot hold up the step.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>

namespace varno::session::media {

class TaskGroup {
 public:
  explicit TaskGroup(boost::asio::any_io_executor executor);
  TaskGroup(TaskGroup&&) noexcept = default;
  TaskGroup& operator=(TaskGroup&&) = delete;
  TaskGroup(const TaskGroup&) = delete;
  // Stops every task still running.
  ~TaskGroup();

  // Runs the task on the group's strand. An exception that ends it is dropped: the task reports its own
  // outcome. After stop() the task is not started.
  void spawn(boost::asio::awaitable<void> task);
  // Cancels every task; later spawns start nothing.
  void stop();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace varno::session::media
