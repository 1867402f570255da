// USB HID keyboard usages to Linux evdev key codes (the kernel's own translation for the keyboard page).
#include <array>

#include "varno/platform/input_injection.h"

namespace varno::platform {
namespace {

// Usages 0x04 to 0x65; 0 where nothing is mapped (Pause, 0x48, is left out on purpose).
constexpr std::array<std::uint8_t, 0x66 - 0x04> main_block = {
    30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  50, 49, 24, 25, 16, 19, 31, 20,  // a-t
    22,  47,  17,  45,  21,  44,                                                            // u-z
    2,   3,   4,   5,   6,   7,   8,   9,   10,  11,                                        // 1-0
    28,  1,   14,  15,  57,  12,  13,  26,  27,  43,  43,  39,  40, 41, 51, 52, 53, 58,     // enter .. caps lock
    59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  87,  88,                              // F1-F12
    99,  70,  0,   110, 102, 104, 111, 107, 109, 106, 105, 108, 103,                        // print .. up
    69,  98,  55,  74,  78,  96,  79,  80,  81,  75,  76,  77,  71, 72, 73, 82, 83,         // keypad
    86,  127};                                                                              // non-US \, menu

// Usages 0xE0 to 0xE7: left Ctrl, Shift, Alt, GUI, right Ctrl, Shift, Alt, GUI.
constexpr std::array<std::uint8_t, 8> modifiers = {29, 42, 56, 125, 97, 54, 100, 126};

}  // namespace

std::optional<std::uint16_t> usage_to_evdev(std::uint32_t usage) noexcept {
  if ((usage >> 16) != 7) return std::nullopt;
  const std::uint32_t id = usage & 0xFFFF;
  if (id >= 0x04 && id < 0x66 && main_block[id - 0x04] != 0) return main_block[id - 0x04];
  if (id >= 0xE0 && id <= 0xE7) return modifiers[id - 0xE0];
  return std::nullopt;
}

}  // namespace varno::platform
