#pragma once
// USB HID usages of the keyboard page that the key handling names. The page (7) is in the upper 16 bits.
#include <cstdint>

namespace varno::input::hid {

inline constexpr std::uint32_t keyboard_page = 0x70000;
inline constexpr std::uint32_t tab = 0x7002B;
inline constexpr std::uint32_t space = 0x7002C;
inline constexpr std::uint32_t left_control = 0x700E0;
inline constexpr std::uint32_t left_shift = 0x700E1;
inline constexpr std::uint32_t left_alt = 0x700E2;
inline constexpr std::uint32_t left_gui = 0x700E3;
inline constexpr std::uint32_t right_control = 0x700E4;
inline constexpr std::uint32_t right_shift = 0x700E5;
inline constexpr std::uint32_t right_alt = 0x700E6;
inline constexpr std::uint32_t right_gui = 0x700E7;

}  // namespace varno::input::hid
