#pragma once
// A clipboard kept in memory, for tests of what follows the clipboard without an X server. Each text set and
// each copy counts as a change of the sequence number, as a new owner of the X selection does.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "varno/platform/clipboard.h"

namespace varno::platform::testing {

class MemoryClipboard : public Clipboard {
 public:
  bool set_text(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ = std::string(text);
    written_.emplace_back(text);
    ++sequence_;
    if (copy_after_set_) {
      text_ = std::exchange(copy_after_set_, std::nullopt);
      ++sequence_;
    }
    return true;
  }
  std::optional<std::string> text() override {
    std::lock_guard lock(mutex_);
    return text_;
  }
  std::uint32_t sequence_number() override {
    std::lock_guard lock(mutex_);
    ++looks_;
    return sequence_;
  }

  // A copy by the user of this desktop; none is something that is not text.
  void copy(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    ++sequence_;
  }
  // A copy by the user that lands right after the next text set through the interface, before anything else.
  void copy_after_next_set(std::string text) {
    std::lock_guard lock(mutex_);
    copy_after_set_ = std::move(text);
  }
  // How often a watcher has asked for the sequence number.
  int looks() {
    std::lock_guard lock(mutex_);
    return looks_;
  }
  // Every text set through the interface, in order.
  std::vector<std::string> written() {
    std::lock_guard lock(mutex_);
    return written_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
  std::optional<std::string> copy_after_set_;
  std::vector<std::string> written_;
  std::uint32_t sequence_ = 1;
  int looks_ = 0;
};

}  // namespace varno::platform::testing
