#pragma once
// The VNC client's keyboard: turns key changes into X11 keysym events, applying Shift itself (US layout) and
// using the character the local system typed where the UI knows it.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "viewer/key_translator.h"

namespace varno::input {

struct KeysymEvent {
  std::uint32_t keysym = 0;
  bool down = false;

  bool operator==(const KeysymEvent&) const = default;
};

// A pause the sender keeps between two events.
struct KeysymWait {
  std::chrono::milliseconds duration{0};

  bool operator==(const KeysymWait&) const = default;
};

using KeysymStep = std::variant<KeysymEvent, KeysymWait>;

class KeysymKeyboard {
 public:
  // mac: the server is a Mac, whose language switch is Control+Space rather than Super+Space.
  explicit KeysymKeyboard(bool mac) : mac_(mac) {}

  // typed is the character that the local system produced for the key typed_key, when the UI knows it.
  [[nodiscard]] std::vector<KeysymStep> key_events(std::span<const KeyChange> changes,
                                                   std::optional<char32_t> typed, std::uint32_t typed_key);

 private:
  void next_language(std::vector<KeysymStep>& out) const;
  void key(const KeyChange& change, std::optional<char32_t> typed, std::uint32_t typed_key,
           std::vector<KeysymStep>& out);

  std::vector<std::uint32_t> shifts_;
  std::vector<std::uint32_t> commands_;
  std::map<std::uint32_t, std::uint32_t> pressed_;  // usage → the keysym sent when it went down
  bool mac_;
};

}  // namespace varno::input
