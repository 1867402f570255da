#pragma once
// One boolean shared between threads and tasks of a session: writers raise it, readers poll it or take it (read
// and clear in one exchange), as the key-frame wish is taken by whoever acts on it.
#include <atomic>

namespace varno {

class SharedFlag {
 public:
  void raise() noexcept { value_.store(true, std::memory_order_release); }
  [[nodiscard]] bool is_raised() const noexcept { return value_.load(std::memory_order_acquire); }
  [[nodiscard]] bool take() noexcept { return value_.exchange(false, std::memory_order_acq_rel); }

 private:
  std::atomic<bool> value_{false};
};

}  // namespace varno
