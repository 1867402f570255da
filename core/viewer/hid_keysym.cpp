#include "viewer/hid_keysym.h"

#include "viewer/hid_usage.h"

namespace varno::input {

std::optional<std::uint32_t> hid_to_keysym(std::uint32_t usage) {
  if ((usage & 0xFFFF0000u) != hid::keyboard_page) return std::nullopt;
  const std::uint32_t id = usage & 0xFFFF;
  if (id >= 4 && id <= 29) return id + 93;        // a to z
  if (id >= 30 && id <= 38) return id + 19;       // 1 to 9
  if (id >= 58 && id <= 69) return id + 0xFF84;   // F1 to F12
  if (id >= 89 && id <= 97) return id + 0xFF58;   // KP_1 to KP_9
  switch (id) {
    case 39: return 0x30;     // 0
    case 40: return 0xFF0D;   // Return
    case 41: return 0xFF1B;   // Escape
    case 42: return 0xFF08;   // BackSpace
    case 43: return 0xFF09;   // Tab
    case 44: return 0x20;     // space
    case 45: return 0x2D;     // minus
    case 46: return 0x3D;     // equal
    case 47: return 0x5B;     // left bracket
    case 48: return 0x5D;     // right bracket
    case 49: return 0x5C;     // backslash
    case 51: return 0x3B;     // semicolon
    case 52: return 0x27;     // apostrophe
    case 53: return 0x60;     // grave accent
    case 54: return 0x2C;     // comma
    case 55: return 0x2E;     // period
    case 56: return 0x2F;     // slash
    case 57: return 0xFFE5;   // Caps_Lock
    case 70: return 0xFF61;   // Print
    case 71: return 0xFF14;   // Scroll_Lock
    case 72: return 0xFF13;   // Pause
    case 73: return 0xFF63;   // Insert
    case 74: return 0xFF50;   // Home
    case 75: return 0xFF55;   // Prior
    case 76: return 0xFFFF;   // Delete
    case 77: return 0xFF57;   // End
    case 78: return 0xFF56;   // Next
    case 79: return 0xFF53;   // Right
    case 80: return 0xFF51;   // Left
    case 81: return 0xFF54;   // Down
    case 82: return 0xFF52;   // Up
    case 83: return 0xFF7F;   // Num_Lock
    case 84: return 0xFFAF;   // KP_Divide
    case 85: return 0xFFAA;   // KP_Multiply
    case 86: return 0xFFAD;   // KP_Subtract
    case 87: return 0xFFAB;   // KP_Add
    case 88: return 0xFF8D;   // KP_Enter
    case 98: return 0xFFB0;   // KP_0
    case 99: return 0xFFAE;   // KP_Decimal
    case 101: return 0xFF67;  // Menu
    case 224: return 0xFFE3;  // Control_L
    case 225: return 0xFFE1;  // Shift_L
    case 226: return 0xFFE9;  // Alt_L
    case 227: return 0xFFEB;  // Super_L
    case 228: return 0xFFE4;  // Control_R
    case 229: return 0xFFE2;  // Shift_R
    case 230: return 0xFFEA;  // Alt_R
    case 231: return 0xFFEC;  // Super_R
    default: return std::nullopt;
  }
}

}  // namespace varno::input
