#pragma once
// Why a facility of the desktop's display (its clipboard, input injection, the keyboard grab) could not be opened.
#include <cstdint>
#include <string_view>

namespace varno::platform {

enum class DisplayOpenError : std::uint8_t {
  CannotConnect,  // the display cannot be reached
  NoScreen,       // the display has no screen
  NoXFixes,       // the X server lacks the XFIXES extension
  NoXTest,        // the X server lacks the XTEST extension
};

[[nodiscard]] constexpr std::string_view text(DisplayOpenError error) noexcept {
  switch (error) {
    case DisplayOpenError::CannotConnect: return "cannot connect to the X display";
    case DisplayOpenError::NoScreen: return "the X display has no screen";
    case DisplayOpenError::NoXFixes: return "the X server lacks XFIXES";
    case DisplayOpenError::NoXTest: return "the X server lacks XTEST";
  }
  return "cannot connect to the X display";
}

}  // namespace varno::platform
