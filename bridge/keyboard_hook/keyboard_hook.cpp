#include "keyboard_hook/keyboard_hook.h"

#include "wire/debug_log.h"

namespace varno::keyboard_hook {

KeyboardHook::~KeyboardHook() { stop(); }

void KeyboardHook::deliver(std::uint32_t usage, bool down) {
  std::lock_guard guard(sink_lock_);
  // A key taken while no sink is set is lost.
  if (sink_) sink_->key(usage, down);
}

void KeyboardHook::start(std::shared_ptr<KeySink> sink, std::string display_name) {
  {
    std::lock_guard guard(sink_lock_);
    sink_ = std::move(sink);
  }
  std::lock_guard guard(grab_lock_);
  if (grab_) return;
  auto grab = platform::x11_system_key_grab(
      std::move(display_name),
      {.key = [this](std::uint32_t usage, bool down) { deliver(usage, down); },
       .report = [](const std::string& text) { wire::debug_log("keyboard capture: " + text); }});
  if (grab) grab_ = std::move(*grab);
}

void KeyboardHook::stop() {
  std::unique_ptr<platform::SystemKeyGrab> grab;
  {
    std::lock_guard guard(grab_lock_);
    grab = std::move(grab_);
  }
  // Joined outside the locks: its thread may be waiting for the sink lock to report a key.
  grab.reset();
  std::lock_guard guard(sink_lock_);
  sink_.reset();
}

}  // namespace varno::keyboard_hook
