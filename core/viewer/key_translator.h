#pragma once
// The viewer's held-key state. It turns local key presses and releases (USB HID usages) into the key changes to
// send, remembers what is held so that everything can be released at once, and translates the shortcuts that
// differ between a Mac and other systems: Control and Command, the application switcher and the keyboard-language
// switch. Used under its owner's lock.
#include <cstdint>
#include <optional>
#include <vector>

namespace varno::input {

enum class KeyChangeKind : std::uint8_t { key = 0, next_language = 1 };

struct KeyChange {
  KeyChangeKind kind = KeyChangeKind::key;
  bool down = false;
  std::uint32_t usage = 0;  // for kind key

  bool operator==(const KeyChange&) const = default;
};

class KeyTranslator {
 public:
  // local_mac: this computer is a Mac; remote_mac: the other side is; no_lang_combo turns the Shift+Alt
  // language switch off.
  KeyTranslator(bool local_mac, bool remote_mac, bool no_lang_combo);

  [[nodiscard]] std::vector<KeyChange> key(std::uint32_t usage, bool down);
  [[nodiscard]] std::vector<KeyChange> release(std::uint32_t usage);
  // Releases every held key in press order (keyboard capture ends); the flags stay.
  [[nodiscard]] std::vector<KeyChange> release_all();

 private:
  struct AppSwitch {
    std::uint32_t local = 0;
    std::uint32_t remote = 0;
  };

  [[nodiscard]] std::vector<KeyChange> press(std::uint32_t usage);
  [[nodiscard]] bool sides_differ() const { return local_mac_ != remote_mac_; }
  [[nodiscard]] bool is_held(std::uint32_t usage) const;

  std::vector<std::uint32_t> held_;
  std::vector<std::uint32_t> swallowed_;
  std::optional<AppSwitch> app_switch_;
  bool local_mac_;
  bool remote_mac_;
  bool lang_pending_ = false;
  bool no_lang_combo_;
};

}  // namespace varno::input
