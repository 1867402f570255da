#pragma once
// One boolean shared between threads and tasks of a session: writers raise it, readers poll it or take it (read
// and clear in one exchange), as the key-frame wish is taken by whoever acts on it. A thread that sleeps until
// the flag is raised hands it a wake; a task hands it a Wake.
#include <atomic>
#include <memory>

#include "async/thread_wake.h"
#include "async/wake.h"

namespace varno::async {

class SharedFlag {
 public:
  void raise() {
    value_.store(true, std::memory_order_release);
    if (auto wake = wake_.load()) wake->signal();
    if (auto watcher = watcher_.load()) watcher->notify_one();
  }
  // Every raise from now on signals wake as well.
  void wake_on_change(std::shared_ptr<const ThreadWake> wake) noexcept { wake_.store(std::move(wake)); }
  // Every raise from now on notifies watcher as well (notify_one).
  void notify_on_change(std::shared_ptr<Wake> watcher) noexcept { watcher_.store(std::move(watcher)); }
  [[nodiscard]] bool is_raised() const noexcept { return value_.load(std::memory_order_acquire); }
  [[nodiscard]] bool take() noexcept { return value_.exchange(false, std::memory_order_acq_rel); }

 private:
  std::atomic<bool> value_{false};
  std::atomic<std::shared_ptr<const ThreadWake>> wake_;
  std::atomic<std::shared_ptr<Wake>> watcher_;
};

}  // namespace varno::async
