#pragma once
// What the UI holds of a running VNC session: input to the server, copies of the picture and cursor, the
// session's counters, and its end. Input never touches the connection: it becomes client messages on the
// session's outgoing queue. The keyboard, pointer, picture and cursor locks are never nested with each other.
// When the last reference goes, the session ends and publishes no picture any more.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/vnc/vnc_outgoing.h"
#include "api/vnc/vnc_shared.h"
#include "api/vnc/vnc_types.h"
#include "media/picture.h"
#include "async/task_group.h"
#include "viewer/key_translator.h"
#include "viewer/keysym_keyboard.h"

namespace varno::vnc {

class VncHandle {
 public:
  // mac: the server is a Mac (its modifier keys and keyboard-language switch differ).
  VncHandle(OutgoingSender outgoing, std::shared_ptr<VncShared> shared, std::string remote_name, bool mac,
            async::TaskGroup tasks);
  VncHandle(const VncHandle&) = delete;
  VncHandle& operator=(const VncHandle&) = delete;
  ~VncHandle();

  // Ends the session without failure, after releasing every key and button still held on the server; no effect
  // once it has ended.
  void stop();
  // Nothing for an end without failure, else the failure. A cancelled wait ends with operation_aborted.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, VncFailure>> wait_until_ended() const;

  [[nodiscard]] std::uint32_t screen_width() const noexcept { return shared_->screen_size.load() >> 16; }
  [[nodiscard]] std::uint32_t screen_height() const noexcept { return shared_->screen_size.load() & 0xFFFF; }
  [[nodiscard]] std::uint32_t updates_shown() const noexcept {
    return static_cast<std::uint32_t>(shared_->updates_shown.load());
  }
  [[nodiscard]] bool waiting_for_picture() const noexcept { return shared_->waiting_for_picture.load(); }
  [[nodiscard]] std::uint32_t cursor_serial() const noexcept { return shared_->cursor_serial.load(); }
  [[nodiscard]] std::string remote_name() const { return remote_name_; }
  [[nodiscard]] std::optional<VncCursor> cursor() const;

  // A key press or release (USB HID usage of the keyboard page) with no typed character.
  void send_keyboard(std::uint32_t usage, bool down);
  // Likewise, with the character it typed when `text` is exactly one character.
  void send_keyboard_typed(std::uint32_t usage, bool down, std::optional<std::string_view> text);
  // Keys captured by the keyboard hook, on the hook's thread.
  void keyboard_hook_key(std::uint32_t usage, bool down) { send_keyboard(usage, down); }
  void release_keys();
  // Switches the server's keyboard language (the system's own key combination).
  void next_language();
  // Types the text as key presses and releases; control characters are skipped. The held keys stay as they are.
  void send_text(std::string_view text);
  // Pointer at fractions of the screen (clamped to 0..1) with the button mask.
  void send_pointer(float x, float y, std::uint8_t buttons);
  // Wheel steps at the last pointer position: up for a positive amount, down otherwise, at most 10.
  void send_wheel(std::int32_t amount);

  void set_on_screen(bool on);
  // The current picture, scaled to max_side wide when it is wider (0: full size).
  [[nodiscard]] std::optional<media::Picture> picture_copy(std::uint32_t max_side) const;

 private:
  void send_steps(const std::vector<input::KeysymStep>& steps);
  void send_changes(const std::vector<input::KeyChange>& changes, std::optional<char32_t> typed,
                    std::uint32_t typed_key);

  OutgoingSender outgoing_;
  std::shared_ptr<VncShared> shared_;
  std::string remote_name_;

  std::mutex keyboard_lock_;
  input::KeyTranslator translator_;
  input::KeysymKeyboard keysyms_;

  std::mutex pointer_lock_;
  std::uint16_t pointer_x_ = 0;
  std::uint16_t pointer_y_ = 0;
  std::uint8_t buttons_ = 0;

  async::TaskGroup tasks_;
};

}  // namespace varno::vnc
