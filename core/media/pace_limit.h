#pragma once
// What the pacer decided, shared with the capture side and the file sender for one sharer session: the bit-rate
// scale in permille and whether to hold back. Both are atomic so that capture threads read them without a lock;
// a capture that sleeps until the hold ends hands in a wake. The pacer's diagnostic lines go to a log sink when
// one is installed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "async/thread_wake.h"

namespace varno::media {

class PaceLimit {
 public:
  using LogSink = std::function<void(std::string_view)>;

  [[nodiscard]] std::uint32_t limit() const noexcept { return limit_.load(std::memory_order_relaxed); }
  void set_limit(std::uint32_t permille) noexcept { limit_.store(permille, std::memory_order_relaxed); }
  [[nodiscard]] bool hold() const noexcept { return hold_.load(std::memory_order_relaxed); }
  void set_hold(bool hold) noexcept {
    if (hold_.exchange(hold, std::memory_order_relaxed) == hold) return;
    if (auto wake = wake_.load()) wake->signal();
  }
  // Every change of the hold from now on signals wake.
  void wake_on_change(std::shared_ptr<const async::ThreadWake> wake) noexcept { wake_.store(std::move(wake)); }

  void install_log_sink(LogSink sink);
  [[nodiscard]] bool has_log_sink();

  // Forms a line with make_line and passes it to the sink, both under the sink's lock so that lines of several
  // writers never interleave. Without a sink the line is not even formed.
  template <class MakeLine>
  void log(MakeLine&& make_line) {
    std::lock_guard guard(sink_lock_);
    if (sink_) {
      const std::string line = make_line();
      sink_(line);
    }
  }

 private:
  std::atomic<std::uint32_t> limit_{1000};
  std::atomic<bool> hold_{false};
  std::atomic<std::shared_ptr<const async::ThreadWake>> wake_;
  std::mutex sink_lock_;
  LogSink sink_;
};

}  // namespace varno::media
