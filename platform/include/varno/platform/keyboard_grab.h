#pragma once
// The system's own key combinations, taken from the desktop while a window of this process is the active one:
// the Super keys always, Tab while Alt is held, Escape while Alt or Control is held. Alt and Control themselves
// are never taken. Every other key goes on to the active window unchanged. The keyboard is grabbed only while
// this process's window is active and has the input focus, the screen saver is off and logind has not locked the
// login session; it is let go as soon as any of that ends, so that a screen locker can take it. A grab the display
// refuses is reported once and tried again, a few times a second, for as long as the window stays active.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "varno/platform/display_open_error.h"

namespace varno::platform {

class SystemKeyGrab {
 public:
  // Ends the watch and lets the keyboard go; its thread is joined.
  virtual ~SystemKeyGrab() = default;
  // True while the keyboard is grabbed.
  [[nodiscard]] virtual bool holding() const = 0;
};

struct SystemKeyCallbacks {
  // A taken key going down or up, as a USB HID usage of the keyboard page, on the watch's thread. A key that
  // went down while grabbed is reported up when the grab ends before its release.
  std::function<void(std::uint32_t usage, bool down)> key;
  // A short text when the display refused the grab.
  std::function<void(const std::string& text)> report;
};

// Watches the active window of the X display with this name (empty: DISPLAY) on a thread of its own.
[[nodiscard]] std::expected<std::unique_ptr<SystemKeyGrab>, DisplayOpenError> x11_system_key_grab(
    std::string display_name, SystemKeyCallbacks callbacks);

}  // namespace varno::platform
