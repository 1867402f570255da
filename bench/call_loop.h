#pragma once
// The benchmarks' stand-in for the UI's event loop: the core's replies are queued by its threads and run on the
// thread that waits for them, and a call's answer is awaited in place.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "calllayer/core_lib.h"
#include "calllayer/outcome.h"

namespace varno::bench {

class CallLoop {
 public:
  app::PostHook hook() {
    return [this](std::move_only_function<void()> task) {
      std::lock_guard guard(lock_);
      tasks_.push_back(std::move(task));
      changed_.notify_one();
    };
  }

  // Runs one reply; throws when none comes within a minute, which only a fault makes happen.
  void run_one() {
    std::move_only_function<void()> task;
    {
      std::unique_lock guard(lock_);
      if (!changed_.wait_for(guard, std::chrono::minutes(1), [&] { return !tasks_.empty(); }))
        throw std::runtime_error("the core did not answer");
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::move_only_function<void()>> tasks_;
};

// Loads the core at `library` with the signalling server's address and waits for its start-up.
inline void start_core(CallLoop& loop, const char* library, const std::string& signalling_url) {
  std::optional<std::expected<void, std::string>> done;
  app::CoreLib::get().init({library, loop.hook(), signalling_url}, [&](auto r) { done = std::move(r); });
  while (!done) loop.run_one();
  if (!*done) throw std::runtime_error("the core did not start: " + done->error());
}

// Makes a port call through `call` (given the completion) and waits for its answer.
template <class T, class F, class Call>
app::Outcome<T, F> answer(CallLoop& loop, Call call) {
  std::optional<app::Outcome<T, F>> got;
  call([&got](app::Outcome<T, F> r) { got.emplace(std::move(r)); });
  while (!got) loop.run_one();
  return std::move(*got);
}

// The answer's value; a failure ends the benchmark with what failed.
template <class T, class E>
T must(std::expected<T, E> outcome, const char* what) {
  if (outcome) {
    if constexpr (std::is_void_v<T>)
      return;
    else
      return std::move(*outcome);
  }
  std::string why = "failed";
  if constexpr (std::is_same_v<E, app::CallLayerPanic>) {
    why = outcome.error().text;
  } else {
    if (auto* panic = std::get_if<app::CallLayerPanic>(&outcome.error())) why = panic->text;
    else why = "failure " + std::to_string(static_cast<int>(std::get<0>(outcome.error())));
  }
  throw std::runtime_error(std::string(what) + ": " + why);
}

}  // namespace varno::bench
