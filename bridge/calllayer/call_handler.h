#pragma once
// What runs the core's port calls: the worker pool, the asynchronous runtime and the post function through which
// replies reach the UI. Both have one thread per processor; the runtime is one Asio context per thread, so that a
// new task wakes exactly the thread that runs it. Built once, on the first port call, and kept until the process
// ends; shut_down stops its threads before the process tears down.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "async/task_group.h"
#include "bridge_exports.h"
#include "wire/bytes.h"

namespace varno::calllayer {

// The worker pool of normal calls: one thread per processor, jobs started in the order they were queued.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();

  void queue(std::move_only_function<void()> job);
  // Lets running jobs finish, drops the queued ones and joins the threads.
  void stop();

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
  std::vector<std::jthread> threads_;
};

// While it is held, the handler's shut_down runs `end` before it waits for the running jobs, so that a job that
// waits on the user (a password dialog) stops waiting and the process can end; when the handler has shut down
// already, `end` runs at once. `end` must be quick and must not throw.
class ShutDownWaitEnder {
 public:
  explicit ShutDownWaitEnder(std::function<void()> end);
  ShutDownWaitEnder(const ShutDownWaitEnder&) = delete;
  ShutDownWaitEnder& operator=(const ShutDownWaitEnder&) = delete;
  ~ShutDownWaitEnder();

 private:
  std::function<void()> end_;
};

class CallHandler {
 public:
  // The process's handler, built on first use.
  static CallHandler& get();

  // False once the handler has shut down; nothing then runs.
  [[nodiscard]] bool queue(std::move_only_function<void()> job);
  // The tasks of the calls on one handle (`handle_id`, 0 for a call without one) all run on one thread, where
  // they start in the order they were spawned: a call finds the handle as the calls made before it left it (a
  // wait for a session's end holds the share's stage before the end that is asked for next looks at it),
  // however late the thread gets a processor. Tasks without a handle are dealt to the threads in turn.
  [[nodiscard]] bool spawn(boost::asio::awaitable<void> task, std::uint64_t handle_id);
  // Stops the runtime and the pool and joins their threads: running jobs finish, queued jobs and waiting tasks
  // are dropped without a reply. The held wait enders run first.
  void shut_down();

 private:
  friend class ShutDownWaitEnder;

  CallHandler();

  struct RuntimeThread {
    boost::asio::io_context context{1};  // run by its one thread only
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keep_running{context.get_executor()};
    // The call tasks of this thread. shut_down stops the context under them, so that a waiting call is dropped
    // without a reply instead of answering into a UI that has gone.
    async::TaskGroup calls{context.get_executor()};
    std::jthread thread;
  };

  std::atomic<bool> running_{true};
  std::mutex enders_lock_;
  std::vector<std::function<void()>*> enders_;  // of the held ShutDownWaitEnders
  WorkerPool pool_;
  std::vector<std::unique_ptr<RuntimeThread>> runtime_;
  std::atomic<std::size_t> next_{0};
};

// The post function the UI registered; replies go through it.
void set_post_function(BridgePostFunction post) noexcept;
// Posts one reply; a reply that cannot be delivered is dropped with a warning on the diagnostic output.
void post_reply(std::int64_t port, const char* name, const wire::Bytes& reply) noexcept;

// The shutdown export's users: each one's callback counts down, the last one shuts the handler down.
[[nodiscard]] BridgeShutdownCallback add_shutdown_user() noexcept;

}  // namespace varno::calllayer
