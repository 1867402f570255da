#include "viewer/key_translator.h"

#include <algorithm>
#include <array>
#include <utility>

#include "viewer/hid_usage.h"

namespace varno::input {
namespace {

bool is_shift(std::uint32_t u) { return u == hid::left_shift || u == hid::right_shift; }
bool is_alt(std::uint32_t u) { return u == hid::left_alt || u == hid::right_alt; }
bool is_control(std::uint32_t u) { return u == hid::left_control || u == hid::right_control; }
bool is_gui(std::uint32_t u) { return u == hid::left_gui || u == hid::right_gui; }

// Control and Command trade places between a Mac and another system.
std::uint32_t swapped(std::uint32_t u) {
  switch (u) {
    case hid::left_control: return hid::left_gui;
    case hid::left_gui: return hid::left_control;
    case hid::right_control: return hid::right_gui;
    case hid::right_gui: return hid::right_control;
    default: return u;
  }
}

KeyChange key_change(std::uint32_t usage, bool down) { return {KeyChangeKind::key, down, usage}; }
KeyChange next_language() { return {KeyChangeKind::next_language, false, 0}; }

void erase_one(std::vector<std::uint32_t>& list, std::uint32_t usage) {
  if (auto it = std::ranges::find(list, usage); it != list.end()) list.erase(it);
}

}  // namespace

KeyTranslator::KeyTranslator(bool local_mac, bool remote_mac, bool no_lang_combo)
    : local_mac_(local_mac), remote_mac_(remote_mac), no_lang_combo_(no_lang_combo) {}

bool KeyTranslator::is_held(std::uint32_t usage) const { return std::ranges::find(held_, usage) != held_.end(); }

std::vector<KeyChange> KeyTranslator::key(std::uint32_t usage, bool down) {
  return down ? press(usage) : release(usage);
}

std::vector<KeyChange> KeyTranslator::press(std::uint32_t usage) {
  if (std::ranges::find(swallowed_, usage) != swallowed_.end()) return {};

  // Shift+Alt is the language switch on a PC; a Mac does not know it, so the action is sent in its place.
  if (!local_mac_ && remote_mac_ && !no_lang_combo_) {
    if (is_shift(usage))
      lang_pending_ = is_held(hid::left_alt) || is_held(hid::right_alt);
    else if (is_alt(usage))
      lang_pending_ = is_held(hid::left_shift) || is_held(hid::right_shift);
    else
      lang_pending_ = false;
  }

  std::vector<KeyChange> out;
  // Command+Space on a Mac, Windows+Space elsewhere: the language switch of this side.
  const std::array<std::uint32_t, 2> command_pair =
      local_mac_ ? std::array{hid::left_control, hid::right_control}
                 : std::array{hid::left_gui, hid::right_gui};
  if (usage == hid::space && (is_held(command_pair[0]) || is_held(command_pair[1]))) {
    for (const std::uint32_t modifier : command_pair) {
      if (!is_held(modifier)) continue;
      out.push_back(key_change(sides_differ() ? swapped(modifier) : modifier, false));
      erase_one(held_, modifier);
      swallowed_.push_back(modifier);
    }
    swallowed_.push_back(hid::space);
    out.push_back(next_language());
    return out;
  }

  if (!is_held(usage)) held_.push_back(usage);

  // The application switcher is Alt+Tab on a PC and Command+Tab on a Mac.
  const std::array<std::uint32_t, 2> switch_pair =
      local_mac_ ? std::array{hid::left_gui, hid::right_gui} : std::array{hid::left_alt, hid::right_alt};
  if (usage == hid::tab && sides_differ() && (is_held(switch_pair[0]) || is_held(switch_pair[1]))) {
    if (app_switch_) {
      out.push_back(key_change(hid::tab, true));
      return out;
    }
    const std::uint32_t local = is_held(switch_pair[0]) ? switch_pair[0] : switch_pair[1];
    const std::uint32_t remote = remote_mac_ ? hid::left_gui : hid::left_alt;
    app_switch_ = AppSwitch{local, remote};
    // The modifier went to the other side swapped when it was a GUI key.
    out.push_back(key_change(is_gui(local) ? swapped(local) : local, false));
    out.push_back(key_change(remote, true));
    out.push_back(key_change(hid::tab, true));
    return out;
  }

  out.push_back(key_change(sides_differ() ? swapped(usage) : usage, true));
  return out;
}

std::vector<KeyChange> KeyTranslator::release(std::uint32_t usage) {
  if (auto it = std::ranges::find(swallowed_, usage); it != swallowed_.end()) {
    swallowed_.erase(it);
    return {};
  }
  erase_one(held_, usage);

  std::vector<KeyChange> out;
  if (app_switch_ && usage == app_switch_->local) {
    out.push_back(key_change(app_switch_->remote, false));
    app_switch_.reset();
  } else if (sides_differ() && (is_control(usage) || is_gui(usage))) {
    out.push_back(key_change(swapped(usage), false));
  } else {
    out.push_back(key_change(usage, false));
    if ((is_shift(usage) || is_alt(usage)) && lang_pending_) {
      lang_pending_ = false;
      out.push_back(next_language());
    }
  }
  return out;
}

std::vector<KeyChange> KeyTranslator::release_all() {
  lang_pending_ = false;
  const std::vector<std::uint32_t> held = std::exchange(held_, {});
  std::vector<KeyChange> out;
  for (const std::uint32_t usage : held) {
    const auto released = release(usage);
    out.insert(out.end(), released.begin(), released.end());
  }
  swallowed_.clear();
  return out;
}

}  // namespace varno::input
