#pragma once
// The viewer's side of remote input: the input functions of the join handle turn each pointer, wheel, touch,
// key and text event into one input message and queue it; a sending task writes the queued messages in order to
// the session's input channel. Keys go through the key tracker, which remembers what is held so that switching
// keyboard capture off releases it. Before control was granted, and after the channel failed, input is dropped
// without a word. The input functions never wait.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api_types.h"
#include "async/queue.h"
#include "async/task_group.h"
#include "keyboard_hook/keyboard_hook.h"
#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/record_stream.h"
#include "protocol-share/secure/secure_error.h"
#include "varno/share/v1/input.pb.h"
#include "viewer/key_translator.h"

namespace varno::input {

class InputState : public keyboard_hook::KeySink, public std::enable_shared_from_this<InputState> {
 public:
  // remote_mac: the sharer uses Apple modifier conventions (its platform text is "macOS" or "iOS").
  [[nodiscard]] static std::shared_ptr<InputState> make(bool remote_mac);
  ~InputState() override;

  // Opens the session's input channel and starts sending on it (the join path, once the sharer's Welcome
  // granted control). The sending task belongs to `tasks`, the join handle's group.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, secure::SecureError>> open_channel(
      secure::SecureConnection connection, async::TaskGroup& tasks);
  // Starts sending on the write half of an open input channel; a sender started before ends once its queue is
  // empty.
  void start_sender(secure::RecordWriter channel, async::TaskGroup& tasks);

  // The join handle's input functions, as they queue their messages.
  void send_mouse_move(float x, float y);
  void send_mouse_button(api::PointerButton button, bool down, float x, float y);
  void send_wheel(std::int32_t dx, std::int32_t dy);
  void send_touch(api::TouchKind kind, float x, float y);
  void send_key(api::SystemKey key);
  // The whole text in one message, unchecked: the sharer checks it.
  void send_text(std::string text);
  // One key press or release through the key tracker (the UI's keys, and captured keys on the capture's
  // thread).
  void send_keyboard(std::uint32_t usage, bool down);
  // Keyboard capture on or off; off stops the capture first, then releases every key still held, in the order
  // they went down.
  void set_keyboard_active(bool on);

  // Queues one message; dropped when no sender runs.
  void send(share::v1::InputMessage message);

  void key(std::uint32_t usage, bool down) override { send_keyboard(usage, down); }

 private:
  explicit InputState(bool remote_mac);
  void send_changes(const std::vector<KeyChange>& changes);

  using Outgoing = async::Queue<share::v1::InputMessage>;

  // Never held together with keyboard_lock_.
  std::mutex sender_lock_;
  std::shared_ptr<Outgoing> outgoing_;
  std::mutex keyboard_lock_;
  KeyTranslator keys_;
};

}  // namespace varno::input
