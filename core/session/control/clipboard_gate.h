#pragma once
// The clipboard switch of a session. Clipboard text flows only while the switch is on, the sharer granted
// clipboard sharing (allowed) and this session can carry it (possible). Copies share the switch and carry
// their own copies of the two fixed conditions.
#include <atomic>
#include <memory>

namespace varno::session::inline control {

class ClipboardGate {
 public:
  // The switch holds `on` as given; the conditions apply when it is read.
  ClipboardGate(bool allowed, bool possible, bool on)
      : open_(std::make_shared<std::atomic<bool>>(on)), allowed_(allowed), possible_(possible) {}

  // The switch turns on only when `on`, allowed and possible all hold; returns whether the gate is now open.
  bool set_open(bool on) noexcept {
    const bool open = on && allowed_ && possible_;
    open_->store(open, std::memory_order_relaxed);
    return open;
  }

  [[nodiscard]] bool is_open() const noexcept {
    return allowed_ && possible_ && open_->load(std::memory_order_relaxed);
  }
  [[nodiscard]] bool allowed() const noexcept { return allowed_; }
  [[nodiscard]] bool possible() const noexcept { return possible_; }

 private:
  std::shared_ptr<std::atomic<bool>> open_;
  bool allowed_;
  bool possible_;
};

}  // namespace varno::session::control
