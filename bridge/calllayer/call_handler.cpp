#include "calllayer/call_handler.h"

#include <pthread.h>


#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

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

CallHandler& CallHandler::get() {
  // Never destroyed: threads may still run while the process's static objects go. shut_down ends them first.
  static CallHandler* handler = new CallHandler();
  return *handler;
}

CallHandler::CallHandler() : pool_(processor_count()) {
  for (unsigned i = processor_count(); i > 0; --i) {
    auto& t = *runtime_.emplace_back(std::make_unique<RuntimeThread>());
    t.thread = std::jthread([&t] {
      pthread_setname_np(pthread_self(), "varno-async");
      t.context.run();
    });
  }
}

bool CallHandler::queue(std::move_only_function<void()> job) {
  if (!running_.load()) return false;
  pool_.queue(std::move(job));
  return true;
}

bool CallHandler::spawn(net::awaitable<void> task, std::uint64_t handle_id) {
  if (!running_.load()) return false;
  // The task answers every outcome itself (run_call).
  const std::uint64_t turn = handle_id != 0 ? handle_id : next_.fetch_add(1, std::memory_order_relaxed);
  auto& t = *runtime_[turn % runtime_.size()];
  t.calls.spawn(std::move(task));
  return true;
}

ShutDownWaitEnder::ShutDownWaitEnder(std::function<void()> end) : end_(std::move(end)) {
  CallHandler& handler = CallHandler::get();
  std::lock_guard guard(handler.enders_lock_);
  if (handler.running_.load())
    handler.enders_.push_back(&end_);
  else
    end_();
}

ShutDownWaitEnder::~ShutDownWaitEnder() {
  CallHandler& handler = CallHandler::get();
  std::lock_guard guard(handler.enders_lock_);
  std::erase(handler.enders_, &end_);
}

void CallHandler::shut_down() {
  {
    // Under the enders' lock, so that an ender made from now on sees the handler stopped and ends at once.
    std::lock_guard guard(enders_lock_);
    if (!running_.exchange(false)) return;
    for (auto* end : enders_) (*end)();
  }
  for (auto& t : runtime_) {
    t->keep_running.reset();
    t->context.stop();
    t->thread = {};  // joins
  }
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

void post_reply(std::int64_t port, const char* name, const wire::Bytes& reply) noexcept {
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
