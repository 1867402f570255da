#include "keyboard_hook/keyboard_hook.h"

#include <mutex>

#include "media/debug_log.h"
#include "varno/platform/keyboard_grab.h"

namespace varno::keyboard_hook {

namespace {

// The one capture of the process. The grab's thread takes only the sink lock; start and stop never hold both.
struct Hook {
  std::mutex sink_lock;
  std::shared_ptr<KeySink> sink;
  std::mutex grab_lock;
  std::unique_ptr<platform::SystemKeyGrab> grab;
};

Hook& hook() {
  static Hook one;
  return one;
}

void deliver(std::uint32_t usage, bool down) {
  std::lock_guard guard(hook().sink_lock);
  // A key taken while no sink is set is lost.
  if (hook().sink) hook().sink->key(usage, down);
}

}  // namespace

void start(std::shared_ptr<KeySink> sink, std::string display_name) {
  {
    std::lock_guard guard(hook().sink_lock);
    hook().sink = std::move(sink);
  }
  std::lock_guard guard(hook().grab_lock);
  if (hook().grab) return;
  auto grab = platform::x11_system_key_grab(
      std::move(display_name),
      {.key = deliver, .report = [](const std::string& text) { debug_log("keyboard capture: " + text); }});
  if (grab) hook().grab = std::move(*grab);
}

void stop() {
  std::unique_ptr<platform::SystemKeyGrab> grab;
  {
    std::lock_guard guard(hook().grab_lock);
    grab = std::move(hook().grab);
  }
  // Joined outside the locks: its thread may be waiting for the sink lock to report a key.
  grab.reset();
  std::lock_guard guard(hook().sink_lock);
  hook().sink.reset();
}

}  // namespace varno::keyboard_hook
