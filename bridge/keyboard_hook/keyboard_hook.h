#pragma once
// Keyboard capture for the remote picture: while one of this program's windows is the active window, the
// system's own key combinations (the Super keys, Alt+Tab, Alt+Esc and Ctrl+Esc) are taken from the desktop and
// handed to a key sink as USB HID usages; every other key reaches the window as usual. There is one capture for
// the whole process; the last start decides where the keys go, and any stop ends it for everybody.
#include <cstdint>
#include <memory>
#include <string>

namespace varno::keyboard_hook {

// Receives captured keys on the capture's own thread; it must only queue them and never call start or stop.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void key(std::uint32_t usage, bool down) = 0;
};

// Makes the sink current and starts the capture when it does not run. The capture follows the active window of
// the X display named (empty: DISPLAY) and holds its keyboard grab only while this process's window is active;
// a grab the display refuses is retried when the window next becomes active. Without a display nothing is
// captured.
void start(std::shared_ptr<KeySink> sink, std::string display_name = {});

// Ends the capture and waits for its thread, then forgets the sink. Keys held down when it ends are reported
// released to the sink first. No effect when nothing runs.
void stop();

}  // namespace varno::keyboard_hook
