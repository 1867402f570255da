#pragma once
// Keyboard capture for the remote picture: while one of this program's windows is the active window, the
// system's own key combinations (the Super keys, Alt+Tab, Alt+Esc and Ctrl+Esc) are taken from the desktop and
// handed to a key sink as USB HID usages; every other key reaches the window as usual. The process has one
// capture, among the objects init_app makes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "varno/platform/keyboard_grab.h"

namespace varno::keyboard_hook {

// Receives captured keys on the capture's own thread; it must only queue them and never call start or stop.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void key(std::uint32_t usage, bool down) = 0;
};

// The capture of one process: the last start decides where the keys go, and any stop ends it for everybody.
class KeyboardHook {
 public:
  KeyboardHook() = default;
  KeyboardHook(const KeyboardHook&) = delete;
  KeyboardHook& operator=(const KeyboardHook&) = delete;
  ~KeyboardHook();

  // Makes the sink current and starts the capture when it does not run. The capture follows the active window
  // of the X display named (empty: DISPLAY) and holds its keyboard grab only while this process's window is
  // active; a grab the display refuses is retried when the window next becomes active. Without a display
  // nothing is captured.
  void start(std::shared_ptr<KeySink> sink, std::string display_name = {});

  // Ends the capture and waits for its thread, then forgets the sink. Keys held down when it ends are reported
  // released to the sink first. No effect when nothing runs.
  void stop();

 private:
  void deliver(std::uint32_t usage, bool down);

  // The grab's thread takes only the sink lock; start and stop never hold both.
  std::mutex sink_lock_;
  std::shared_ptr<KeySink> sink_;
  std::mutex grab_lock_;
  std::unique_ptr<platform::SystemKeyGrab> grab_;
};

}  // namespace varno::keyboard_hook
