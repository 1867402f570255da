#include "viewer/key_usage.h"

#include <algorithm>
#include <utility>

namespace varno::app {
namespace {

constexpr std::uint32_t keyboard(std::uint32_t id) { return 0x70000 | id; }
constexpr std::uint32_t consumer(std::uint32_t id) { return 0xC0000 | id; }
constexpr std::uint32_t system(std::uint32_t id) { return 0x10000 | id; }

// Evdev code and usage, ordered by code. Where two usages name one code (the ANSI and the ISO backslash), the code
// gets the common one.
constexpr std::pair<std::uint16_t, std::uint32_t> keys[] = {
    {1, keyboard(0x29)},    // Escape
    {2, keyboard(0x1E)},    {3, keyboard(0x1F)},  {4, keyboard(0x20)},  {5, keyboard(0x21)},  // 1 to 4
    {6, keyboard(0x22)},    {7, keyboard(0x23)},  {8, keyboard(0x24)},  {9, keyboard(0x25)},  // 5 to 8
    {10, keyboard(0x26)},   {11, keyboard(0x27)},                                             // 9, 0
    {12, keyboard(0x2D)},   // minus
    {13, keyboard(0x2E)},   // equal
    {14, keyboard(0x2A)},   // Backspace
    {15, keyboard(0x2B)},   // Tab
    {16, keyboard(0x14)},   {17, keyboard(0x1A)}, {18, keyboard(0x08)}, {19, keyboard(0x15)},  // q w e r
    {20, keyboard(0x17)},   {21, keyboard(0x1C)}, {22, keyboard(0x18)}, {23, keyboard(0x0C)},  // t y u i
    {24, keyboard(0x12)},   {25, keyboard(0x13)},                                             // o p
    {26, keyboard(0x2F)},   // left bracket
    {27, keyboard(0x30)},   // right bracket
    {28, keyboard(0x28)},   // Enter
    {29, keyboard(0xE0)},   // left Control
    {30, keyboard(0x04)},   {31, keyboard(0x16)}, {32, keyboard(0x07)}, {33, keyboard(0x09)},  // a s d f
    {34, keyboard(0x0A)},   {35, keyboard(0x0B)}, {36, keyboard(0x0D)}, {37, keyboard(0x0E)},  // g h j k
    {38, keyboard(0x0F)},   // l
    {39, keyboard(0x33)},   // semicolon
    {40, keyboard(0x34)},   // apostrophe
    {41, keyboard(0x35)},   // grave accent
    {42, keyboard(0xE1)},   // left Shift
    {43, keyboard(0x31)},   // backslash
    {44, keyboard(0x1D)},   {45, keyboard(0x1B)}, {46, keyboard(0x06)}, {47, keyboard(0x19)},  // z x c v
    {48, keyboard(0x05)},   {49, keyboard(0x11)}, {50, keyboard(0x10)},                       // b n m
    {51, keyboard(0x36)},   // comma
    {52, keyboard(0x37)},   // period
    {53, keyboard(0x38)},   // slash
    {54, keyboard(0xE5)},   // right Shift
    {55, keyboard(0x55)},   // keypad *
    {56, keyboard(0xE2)},   // left Alt
    {57, keyboard(0x2C)},   // space
    {58, keyboard(0x39)},   // Caps Lock
    {59, keyboard(0x3A)},   {60, keyboard(0x3B)}, {61, keyboard(0x3C)}, {62, keyboard(0x3D)},  // F1 to F4
    {63, keyboard(0x3E)},   {64, keyboard(0x3F)}, {65, keyboard(0x40)}, {66, keyboard(0x41)},  // F5 to F8
    {67, keyboard(0x42)},   {68, keyboard(0x43)},                                             // F9, F10
    {69, keyboard(0x53)},   // Num Lock
    {70, keyboard(0x47)},   // Scroll Lock
    {71, keyboard(0x5F)},   {72, keyboard(0x60)}, {73, keyboard(0x61)},  // keypad 7 8 9
    {74, keyboard(0x56)},   // keypad -
    {75, keyboard(0x5C)},   {76, keyboard(0x5D)}, {77, keyboard(0x5E)},  // keypad 4 5 6
    {78, keyboard(0x57)},   // keypad +
    {79, keyboard(0x59)},   {80, keyboard(0x5A)}, {81, keyboard(0x5B)},  // keypad 1 2 3
    {82, keyboard(0x62)},   // keypad 0
    {83, keyboard(0x63)},   // keypad .
    {85, keyboard(0x94)},   // Zenkaku/Hankaku
    {86, keyboard(0x64)},   // the key beside left Shift on ISO keyboards
    {87, keyboard(0x44)},   // F11
    {88, keyboard(0x45)},   // F12
    {89, keyboard(0x87)},   // Ro
    {90, keyboard(0x92)},   // Katakana
    {91, keyboard(0x93)},   // Hiragana
    {92, keyboard(0x8A)},   // Henkan
    {93, keyboard(0x88)},   // Katakana/Hiragana
    {94, keyboard(0x8B)},   // Muhenkan
    {95, keyboard(0x8C)},   // keypad Japanese comma
    {96, keyboard(0x58)},   // keypad Enter
    {97, keyboard(0xE4)},   // right Control
    {98, keyboard(0x54)},   // keypad /
    {99, keyboard(0x46)},   // Print Screen
    {100, keyboard(0xE6)},  // right Alt
    {102, keyboard(0x4A)},  // Home
    {103, keyboard(0x52)},  // Up
    {104, keyboard(0x4B)},  // Page Up
    {105, keyboard(0x50)},  // Left
    {106, keyboard(0x4F)},  // Right
    {107, keyboard(0x4D)},  // End
    {108, keyboard(0x51)},  // Down
    {109, keyboard(0x4E)},  // Page Down
    {110, keyboard(0x49)},  // Insert
    {111, keyboard(0x4C)},  // Delete
    {113, keyboard(0x7F)},  // Mute
    {114, keyboard(0x81)},  // Volume Down
    {115, keyboard(0x80)},  // Volume Up
    {116, keyboard(0x66)},  // Power
    {117, keyboard(0x67)},  // keypad =
    {118, keyboard(0xD7)},  // keypad ±
    {119, keyboard(0x48)},  // Pause
    {121, keyboard(0x85)},  // keypad comma
    {122, keyboard(0x90)},  // Hangul
    {123, keyboard(0x91)},  // Hanja
    {124, keyboard(0x89)},  // Yen
    {125, keyboard(0xE3)},  // left Super
    {126, keyboard(0xE7)},  // right Super
    {127, keyboard(0x65)},  // Menu
    {128, keyboard(0x78)},  // Stop
    {129, keyboard(0x79)},  // Again
    {130, consumer(0x209)}, // Properties
    {131, keyboard(0x7A)},  // Undo
    {132, keyboard(0x77)},  // Select
    {133, keyboard(0x7C)},  // Copy
    {134, keyboard(0x74)},  // Open
    {135, keyboard(0x7D)},  // Paste
    {136, keyboard(0x7E)},  // Find
    {137, keyboard(0x7B)},  // Cut
    {138, keyboard(0x75)},  // Help
    {140, consumer(0x192)}, // Calculator
    {142, system(0x82)},    // Sleep
    {143, system(0x83)},    // Wake Up
    {144, consumer(0x194)}, // File Manager
    {150, consumer(0x196)}, // Browser
    {152, consumer(0x19E)}, // Screen Lock
    {155, consumer(0x18A)}, // Mail
    {156, consumer(0x22A)}, // Bookmarks
    {157, consumer(0x194)}, // Computer
    {158, consumer(0x224)}, // Browser Back
    {159, consumer(0x225)}, // Browser Forward
    {161, consumer(0xB8)},  // Eject
    {162, consumer(0xB8)},  // Eject and close
    {163, consumer(0xB5)},  // Next Track
    {164, consumer(0xCD)},  // Play/Pause
    {165, consumer(0xB6)},  // Previous Track
    {166, consumer(0xB7)},  // Stop media
    {167, consumer(0xB2)},  // Record
    {168, consumer(0xB4)},  // Rewind
    {171, consumer(0x183)}, // media player settings
    {172, consumer(0x223)}, // Browser Home
    {173, consumer(0x227)}, // Browser Refresh
    {174, consumer(0x204)}, // Exit
    {179, keyboard(0xB6)},  // keypad (
    {180, keyboard(0xB7)},  // keypad )
    {181, consumer(0x201)}, // New
    {182, consumer(0x279)}, // Redo
    {183, keyboard(0x68)},  {184, keyboard(0x69)}, {185, keyboard(0x6A)}, {186, keyboard(0x6B)},  // F13 to F16
    {187, keyboard(0x6C)},  {188, keyboard(0x6D)}, {189, keyboard(0x6E)}, {190, keyboard(0x6F)},  // F17 to F20
    {191, keyboard(0x70)},  {192, keyboard(0x71)}, {193, keyboard(0x72)}, {194, keyboard(0x73)},  // F21 to F24
    {200, consumer(0xB0)},  // Play
    {201, consumer(0xB1)},  // Pause
    {206, consumer(0x203)}, // Close
    {207, consumer(0xB0)},  // Play
    {208, consumer(0xB3)},  // Fast Forward
    {210, consumer(0x208)}, // Print
    {217, consumer(0x221)}, // Search
    {224, consumer(0x70)},  // Brightness Down
    {225, consumer(0x6F)},  // Brightness Up
};

// Strictly increasing codes: the lookup halves the table.
static_assert(std::ranges::adjacent_find(keys, std::ranges::greater_equal{}, &std::pair<std::uint16_t, std::uint32_t>::first) ==
              std::ranges::end(keys));

}  // namespace

std::optional<std::uint32_t> usageOfEvdev(std::uint32_t evdev) noexcept {
  const auto* found = std::ranges::lower_bound(keys, evdev, {}, [](const auto& key) { return key.first; });
  if (found == std::ranges::end(keys) || found->first != evdev) return std::nullopt;
  return found->second;
}

std::optional<std::uint32_t> usageOfXKeyCode(std::uint32_t x_key_code) noexcept {
  if (x_key_code < 8) return std::nullopt;
  return usageOfEvdev(x_key_code - 8);
}

}  // namespace varno::app
