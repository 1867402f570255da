#pragma once
// A clipboard kept in memory, for tests of what follows the clipboard without an X server. Each text set counts
// as a change of the sequence number, as a new owner of the X selection does.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "varno/platform/clipboard.h"

namespace varno::platform::testing {

class MemoryClipboard : public Clipboard {
 public:
  bool set_text(std::string_view text) override {
    std::lock_guard lock(mutex_);
    text_ = std::string(text);
    ++sequence_;
    return true;
  }
  std::optional<std::string> text() override {
    std::lock_guard lock(mutex_);
    return text_;
  }
  std::uint32_t sequence_number() override {
    std::lock_guard lock(mutex_);
    return sequence_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
  std::uint32_t sequence_ = 1;
};

}  // namespace varno::platform::testing
