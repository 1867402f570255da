#pragma once
// The physical keys of this computer as USB HID usages, the unit the sharer's side injects: the usage page in
// the upper 16 bits (7 keyboard, 12 consumer controls, 1 system controls), the usage id in the lower 16.
#include <cstdint>
#include <optional>

namespace varno::app {

// The usage of a Linux input (evdev) key code; none for a code with no key of the usage tables.
[[nodiscard]] std::optional<std::uint32_t> usageOfEvdev(std::uint32_t evdev) noexcept;

// The usage of an X key code, as Qt gives it in `nativeScanCode()`: X numbers the evdev codes from 8.
[[nodiscard]] std::optional<std::uint32_t> usageOfXKeyCode(std::uint32_t x_key_code) noexcept;

}  // namespace varno::app
