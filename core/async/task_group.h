#pragma once
// The tasks that one owner starts; they end with it. Every task runs on the group's strand, so the tasks of one
// group never run at once and what only they touch needs no lock. spawn and stop may be called from any thread;
// the awaiting calls from any task but the group's own. Dropping the group stops its tasks without waiting for
// them: a task that is slow to notice finishes on its own, keeping alive only what it holds itself. A cancelled
// wait ends with operation_aborted, as Asio's operations do.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

namespace varno::async {

class TaskGroup {
 public:
  using Strand = boost::asio::strand<boost::asio::any_io_executor>;

  // The tasks run on a strand of the executor, or on the executor itself when it is such a strand.
  explicit TaskGroup(boost::asio::any_io_executor executor);
  TaskGroup(TaskGroup&&) noexcept = default;
  TaskGroup& operator=(TaskGroup&&) = delete;
  TaskGroup(const TaskGroup&) = delete;
  // Stops every task still running.
  ~TaskGroup();

  // The strand the tasks run on, for work that must not run beside them.
  [[nodiscard]] const Strand& strand() const;

  // Starts the task on the group's strand. An exception that ends it is dropped: a task reports its own
  // outcome. After stop() the task is not started.
  void spawn(boost::asio::awaitable<void> task);
  // Cancels every running task (terminal cancellation); later spawns start nothing. The cancellation reaches the
  // tasks on the group's strand, after stop() has returned, even when stop() is called there; the group's stop
  // flag is set when it returns.
  void stop();
  // The group's stop flag, for a task to look at before a step that must not run once stop() has returned: a
  // step resumed by an operation that ended just before the cancellation reached it runs nonetheless.
  [[nodiscard]] std::shared_ptr<const std::atomic<bool>> stop_flag() const;
  // The number of tasks started and not yet ended.
  [[nodiscard]] std::size_t running() const;

  // Completes once every task started has ended.
  [[nodiscard]] boost::asio::awaitable<void> wait();
  // Stops the tasks, then waits for them for `limit` at most: true when every one has ended by then.
  [[nodiscard]] boost::asio::awaitable<bool> stop_and_wait(std::chrono::steady_clock::duration limit);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace varno::async
