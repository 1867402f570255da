#pragma once
// X11 keysyms of the keyboard page's USB HID usages, for the VNC client's key events. Letters come lower case
// and punctuation unshifted (the US layout); Shift is applied by whoever sends them.
#include <cstdint>
#include <optional>

namespace varno::input {

[[nodiscard]] std::optional<std::uint32_t> hid_to_keysym(std::uint32_t usage);

}  // namespace varno::input
