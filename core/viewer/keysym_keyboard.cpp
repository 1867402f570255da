#include "viewer/keysym_keyboard.h"

#include <algorithm>

#include "viewer/hid_keysym.h"

namespace varno::input {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t shift_l = 0xFFE1, shift_r = 0xFFE2;
constexpr std::uint32_t control_l = 0xFFE3, super_l = 0xFFEB, space = 0x20;
constexpr std::uint32_t unicode_keysym_base = 0x1000000;

bool is_shift_keysym(std::uint32_t keysym) { return keysym == shift_l || keysym == shift_r; }

bool is_command(std::uint32_t keysym) {
  switch (keysym) {
    case 0xFFE3: case 0xFFE4:  // Control_L, Control_R
    case 0xFFE9: case 0xFFEA:  // Alt_L, Alt_R
    case 0xFFEB: case 0xFFEC:  // Super_L, Super_R
      return true;
    default:
      return false;
  }
}

bool is_control_character(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

bool is_unicode_scalar(std::uint32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

// The shifted form of an unshifted keysym on the US layout.
std::uint32_t shifted(std::uint32_t keysym) {
  if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
  switch (keysym) {
    case '\'': return '"';
    case ',': return '<';
    case '-': return '_';
    case '.': return '>';
    case '/': return '?';
    case '0': return ')';
    case '`': return '~';
    case '1': return '!';
    case '2': return '@';
    case '3': return '#';
    case '4': return '$';
    case '5': return '%';
    case '6': return '^';
    case '7': return '&';
    case '8': return '*';
    case '9': return '(';
    case ';': return ':';
    case '=': return '+';
    case '[': return '{';
    case '\\': return '|';
    case ']': return '}';
    default: return keysym;
  }
}

// Removes the usage from the list and puts it back at the end when it goes down.
void track(std::vector<std::uint32_t>& list, std::uint32_t usage, bool down) {
  std::erase(list, usage);
  if (down) list.push_back(usage);
}

}  // namespace

std::vector<KeysymStep> KeysymKeyboard::key_events(std::span<const KeyChange> changes, std::optional<char32_t> typed,
                                                   std::uint32_t typed_key) {
  std::vector<KeysymStep> out;
  for (const KeyChange& change : changes) {
    if (change.kind == KeyChangeKind::next_language)
      next_language(out);
    else
      key(change, typed, typed_key, out);
  }
  return out;
}

void KeysymKeyboard::next_language(std::vector<KeysymStep>& out) const {
  const std::uint32_t modifier = mac_ ? control_l : super_l;
  out.insert(out.end(), {KeysymWait{80ms}, KeysymEvent{modifier, true}, KeysymWait{80ms}, KeysymEvent{space, true},
                         KeysymWait{80ms}, KeysymEvent{space, false}, KeysymWait{80ms}, KeysymEvent{modifier, false}});
}

void KeysymKeyboard::key(const KeyChange& change, std::optional<char32_t> typed, std::uint32_t typed_key,
                         std::vector<KeysymStep>& out) {
  const auto plain = hid_to_keysym(change.usage);
  if (!plain) return;
  std::uint32_t keysym = *plain;
  if (is_shift_keysym(keysym)) {
    track(shifts_, change.usage, change.down);
  } else if (is_command(keysym)) {
    track(commands_, change.usage, change.down);
  } else if (change.down) {
    // The typed character wins unless a command key is held: Control+A must stay the A key.
    if (change.usage == typed_key && typed && !is_control_character(*typed) && commands_.empty()) {
      const auto c = static_cast<std::uint32_t>(*typed);
      keysym = (c >= 32 && c <= 126) || (c >= 160 && c <= 255) ? c : unicode_keysym_base + c;
    } else if (!shifts_.empty() && is_unicode_scalar(keysym)) {
      keysym = shifted(keysym);
    }
    pressed_[change.usage] = keysym;
  } else if (auto it = pressed_.find(change.usage); it != pressed_.end()) {
    keysym = it->second;
    pressed_.erase(it);
  }
  out.push_back(KeysymEvent{keysym, change.down});
}

}  // namespace varno::input
