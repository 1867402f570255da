#include "viewer/keysym_keyboard.h"

#include <gtest/gtest.h>

#include "viewer/hid_keysym.h"
#include "viewer/hid_usage.h"

namespace varno::input {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t usage_a = 0x70004, key_1 = 0x7001E, key_slash = 0x70038;
constexpr std::uint32_t control_l = 0xFFE3, shift_l = 0xFFE1, super_l = 0xFFEB;

TEST(HidToKeysym, TableOfUsages) {
  struct Case {
    const char* name;
    std::uint32_t usage;
    std::optional<std::uint32_t> keysym;
  };
  const Case cases[] = {
      {"a", 0x70004, 0x61},          {"z", 0x7001D, 0x7A},          {"1", 0x7001E, 0x31},
      {"9", 0x70026, 0x39},          {"0", 0x70027, 0x30},          {"Return", 0x70028, 0xFF0D},
      {"space", 0x7002C, 0x20},      {"backslash", 0x70031, 0x5C},  {"usage 50", 0x70032, std::nullopt},
      {"semicolon", 0x70033, 0x3B},  {"slash", 0x70038, 0x2F},      {"Caps_Lock", 0x70039, 0xFFE5},
      {"F1", 0x7003A, 0xFFBE},       {"F12", 0x70045, 0xFFC9},      {"Delete", 0x7004C, 0xFFFF},
      {"KP_Enter", 0x70058, 0xFF8D}, {"KP_1", 0x70059, 0xFFB1},     {"KP_9", 0x70061, 0xFFB9},
      {"KP_0", 0x70062, 0xFFB0},     {"KP_Decimal", 0x70063, 0xFFAE}, {"usage 100", 0x70064, std::nullopt},
      {"Menu", 0x70065, 0xFF67},     {"usage 102", 0x70066, std::nullopt}, {"Control_L", 0x700E0, 0xFFE3},
      {"Super_L", 0x700E3, 0xFFEB},  {"Super_R", 0x700E7, 0xFFEC},  {"usage 232", 0x700E8, std::nullopt},
      {"usage 3", 0x70003, std::nullopt}, {"other page", 0x60004, std::nullopt}, {"no page", 0x4, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hid_to_keysym(c.usage), c.keysym);
  }
}

KeyChange pressed(std::uint32_t usage) { return {KeyChangeKind::key, true, usage}; }
KeyChange released(std::uint32_t usage) { return {KeyChangeKind::key, false, usage}; }

std::vector<KeysymStep> events(std::initializer_list<std::pair<std::uint32_t, bool>> list) {
  std::vector<KeysymStep> out;
  for (auto [keysym, d] : list) out.push_back(KeysymEvent{keysym, d});
  return out;
}

TEST(KeysymKeyboard, TypedCharactersAndShift) {
  struct Case {
    const char* name;
    std::vector<KeyChange> before;  // held keys, pressed first
    std::uint32_t usage;
    std::optional<char32_t> typed;
    std::uint32_t keysym;
  };
  const Case cases[] = {
      {"typed a", {}, usage_a, U'a', 0x61},
      {"typed a with Control held", {pressed(hid::left_control)}, usage_a, U'a', 0x61},
      {"Control held ignores the typed character", {pressed(hid::left_control)}, usage_a, U'x', 0x61},
      {"Shift without a typed character", {pressed(hid::left_shift)}, usage_a, std::nullopt, 0x41},
      {"Shift on a digit", {pressed(hid::right_shift)}, key_1, std::nullopt, '!'},
      {"Shift on slash", {pressed(hid::left_shift)}, key_slash, std::nullopt, '?'},
      {"Shift released again", {pressed(hid::left_shift), released(hid::left_shift)}, usage_a, std::nullopt, 0x61},
      {"typed e acute", {}, usage_a, U'\u00E9', 0xE9},
      {"typed Thai ko kai", {}, usage_a, U'\u0E01', 0x1000E01},
      {"typed control character is ignored", {}, usage_a, U'\u0085', 0x61},
      {"typed for another key", {}, key_1, U'a', 0x31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeysymKeyboard keyboard(false);
    (void)keyboard.key_events(c.before, std::nullopt, 0);
    const KeyChange press[] = {pressed(c.usage)};
    EXPECT_EQ(keyboard.key_events(press, c.typed, usage_a), events({{c.keysym, true}}));
  }
}

TEST(KeysymKeyboard, ReleaseSendsTheKeysymOfThePress) {
  KeysymKeyboard keyboard(false);
  const KeyChange changes[] = {pressed(hid::left_shift), pressed(usage_a), released(hid::left_shift), released(usage_a), released(key_1)};
  EXPECT_EQ(keyboard.key_events(changes, std::nullopt, 0),
            events({{shift_l, true}, {0x41, true}, {shift_l, false}, {0x41, false}, {0x31, false}}));
}

TEST(KeysymKeyboard, UsagesWithoutKeysymGiveNothing) {
  KeysymKeyboard keyboard(false);
  const KeyChange changes[] = {pressed(0x70032), released(0x70032), pressed(0x90001)};
  EXPECT_TRUE(keyboard.key_events(changes, U'x', 0x70032).empty());
}

TEST(KeysymKeyboard, NextLanguageTakesFourWaitsAroundTheModifierAndSpace) {
  const KeyChange change[] = {{KeyChangeKind::next_language, false, 0}};
  for (auto [mac, modifier] : {std::pair{true, control_l}, {false, super_l}}) {
    SCOPED_TRACE(mac ? "mac server" : "other server");
    KeysymKeyboard keyboard(mac);
    EXPECT_EQ(keyboard.key_events(change, std::nullopt, 0),
              (std::vector<KeysymStep>{KeysymWait{80ms}, KeysymEvent{modifier, true}, KeysymWait{80ms},
                                       KeysymEvent{0x20, true}, KeysymWait{80ms}, KeysymEvent{0x20, false},
                                       KeysymWait{80ms}, KeysymEvent{modifier, false}}));
  }
}

}  // namespace
}  // namespace varno::input
