#include "calllayer/call_handler.h"

#include <pthread.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

#include "calllayer/fault.h"

namespace varno::calllayer {

namespace net = boost::asio;

namespace {

unsigned processor_count() {
  const unsigned n = std::thread::hardware_concurrency();
  if (n == 0) die("the number of processors is unknown");
  return n;
}

}  // namespace

struct WorkerPool::Queue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::move_only_function<void()>> jobs;
  bool stopping = false;
};

WorkerPool::WorkerPool(unsigned threads) : queue_(std::make_shared<Queue>()) {
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([queue = queue_] {
      pthread_setname_np(pthread_self(), "varno-pool");
      for (;;) {
        std::move_only_function<void()> job;
        {
          std::unique_lock guard(queue->lock);
          queue->changed.wait(guard, [&] { return queue->stopping || !queue->jobs.empty(); });
          if (queue->stopping) return;
          job = std::move(queue->jobs.front());
          queue->jobs.pop_front();
        }
        job();
      }
    });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::queue(std::move_only_function<void()> job) {
  {
    std::lock_guard guard(queue_->lock);
    queue_->jobs.push_back(std::move(job));
  }
  queue_->changed.notify_one();
}

void WorkerPool::stop() {
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard guard(queue_->lock);
    queue_->stopping = true;
    dropped.swap(queue_->jobs);
  }
  queue_->changed.notify_all();
  threads_.clear();  // joins
}

// The async calls that are running, each on a strand of its own, with the signal that asks it to stop.
struct CallHandler::Tasks {
  struct Task {
    explicit Task(net::strand<net::io_context::executor_type> s) : strand(std::move(s)) {}
    net::strand<net::io_context::executor_type> strand;
    net::cancellation_signal stop;
  };
  std::mutex lock;
  std::condition_variable ended;
  std::map<std::uint64_t, std::unique_ptr<Task>> running;
  std::uint64_t next_id = 0;
};

CallHandler& CallHandler::get() {
  // Never destroyed: threads may still run while the process's static objects go. shut_down ends them first.
  static CallHandler* handler = new CallHandler();
  return *handler;
}

CallHandler::CallHandler()
    : pool_(processor_count()),
      keep_running_(net::make_work_guard(runtime_)),
      tasks_(std::make_shared<Tasks>()) {
  for (unsigned i = processor_count(); i > 0; --i)
    runtime_threads_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "varno-async");
      runtime_.run();
    });
}

bool CallHandler::queue(std::move_only_function<void()> job) {
  if (!running_.load()) return false;
  pool_.queue(std::move(job));
  return true;
}

bool CallHandler::spawn(net::awaitable<void> task) {
  if (!running_.load()) return false;
  auto entry = std::make_unique<Tasks::Task>(net::make_strand(runtime_));
  Tasks::Task& added = *entry;
  std::uint64_t id;
  {
    std::lock_guard guard(tasks_->lock);
    id = tasks_->next_id++;
    tasks_->running.emplace(id, std::move(entry));
  }
  // The task's record goes only after its coroutine has let go of the signal's slot.
  auto forget = [tasks = tasks_, id, strand = added.strand](std::exception_ptr) {
    net::post(strand, [tasks, id] {
      std::lock_guard guard(tasks->lock);
      tasks->running.erase(id);
      tasks->ended.notify_all();
    });
  };
  net::co_spawn(added.strand, std::move(task), net::bind_cancellation_slot(added.stop.slot(), std::move(forget)));
  return true;
}

void CallHandler::shut_down() {
  if (!running_.exchange(false)) return;
  {
    std::unique_lock guard(tasks_->lock);
    for (auto& [id, task] : tasks_->running)
      net::post(task->strand, [tasks = tasks_, id] {
        std::lock_guard guard(tasks->lock);
        if (auto it = tasks->running.find(id); it != tasks->running.end())
          it->second->stop.emit(net::cancellation_type::total);
      });
    tasks_->ended.wait_for(guard, std::chrono::seconds(2), [&] { return tasks_->running.empty(); });
  }
  keep_running_.reset();
  runtime_.stop();
  runtime_threads_.clear();  // joins
  pool_.stop();
}

namespace {

std::atomic<BridgePostFunction> post_function{nullptr};
std::mutex shutdown_lock;
int shutdown_users = 0;

void warn(const char* what, std::int64_t port, const char* name) {
  std::fprintf(stderr, "varno call layer: reply of %s to port %lld dropped: %s\n", name,
               static_cast<long long>(port), what);
}

void user_done(void*) {
  std::lock_guard guard(shutdown_lock);
  if (shutdown_users > 0 && --shutdown_users == 0) CallHandler::get().shut_down();
}

}  // namespace

void set_post_function(BridgePostFunction post) noexcept { post_function.store(post); }

void post_reply(std::int64_t port, const char* name, const Bytes& reply) noexcept {
  const BridgePostFunction post = post_function.load();
  if (post == nullptr) return warn("no post function is registered", port, name);
  if (reply.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    return warn("the reply is too large", port, name);
  if (!post(port, reply.data(), static_cast<std::int32_t>(reply.size()))) warn("the port is closed", port, name);
}

BridgeShutdownCallback add_shutdown_user() noexcept {
  std::lock_guard guard(shutdown_lock);
  ++shutdown_users;
  return user_done;
}

}  // namespace varno::calllayer
