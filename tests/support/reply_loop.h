#pragma once
// The UI's event loop as the test and benchmark programs play it: the core's replies, and whatever else the
// program posts, are queued by any thread and run one at a time on the thread that waits for them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace varno::test {

class ReplyLoop {
 public:
  void post(std::move_only_function<void()> task) {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
    changed_.notify_one();
  }

  // Posts here: what the core's start takes to hand its replies to the loop.
  std::function<void(std::move_only_function<void()>)> poster() {
    return [this](std::move_only_function<void()> task) { post(std::move(task)); };
  }

  // Runs tasks one at a time until one of them makes `done` hold.
  void run_until(const std::function<bool()>& done) {
    while (!done()) take(std::nullopt)();
  }

  // The same; throws when no task comes for `quiet`, which only a fault makes happen.
  void run_until(const std::function<bool()>& done, std::chrono::steady_clock::duration quiet) {
    while (!done()) take(quiet)();
  }

 private:
  std::move_only_function<void()> take(std::optional<std::chrono::steady_clock::duration> quiet) {
    std::unique_lock guard(lock_);
    const auto waiting = [&] { return !tasks_.empty(); };
    if (!quiet) {
      changed_.wait(guard, waiting);
    } else if (!changed_.wait_for(guard, *quiet, waiting)) {
      throw std::runtime_error("the core did not answer");
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::move_only_function<void()>> tasks_;
};

}  // namespace varno::test
