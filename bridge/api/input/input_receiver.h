#pragma once
// The sharer's side of remote input: reads the viewer's input channel, drops what the session or the checks
// do not allow, and injects the rest into this desktop, or hands it to the capture helper when one is attached.
// Whatever it pressed is released when the channel ends, fails or breaks the framing, and when the task is
// stopped.
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>

#include "session/channels/session_channels.h"
#include "varno/platform/input_injection.h"

namespace varno::input {

struct InputTargets {
  // This desktop (platform::xtest_injector).
  std::unique_ptr<platform::InputInjector> injector;
  // True when the capture helper took the event (video::capture_slot().send_input_to_helper); the injector
  // then leaves it alone.
  std::function<bool(const platform::InputEvent&)> to_helper;
};

// Run as a task of the sharer's session group from the approval on; `control` is the approval's control
// choice: without it every message is read and dropped.
[[nodiscard]] boost::asio::awaitable<void> receive_input(std::shared_ptr<session::SessionChannels> channels,
                                                         bool control, InputTargets targets);

// The injector and helper forwarding of the desktop this program runs on: the capture slot's helper, else XTest
// on DISPLAY (none when the display cannot be reached: input is then read and dropped).
[[nodiscard]] InputTargets desktop_input_targets();

}  // namespace varno::input
