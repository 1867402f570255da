#include "api/input/input_state.h"

#include "api/app/app_objects.h"
#include "async/then_always.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/control/input_checks.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"

namespace varno::input {

namespace net = boost::asio;
namespace v1 = share::v1;

namespace {

net::awaitable<void> write_queued(std::shared_ptr<async::Queue<v1::InputMessage>> queue, secure::RecordWriter channel) {
  for (;;) {
    auto next = queue->pop();
    auto message = co_await std::move(next);
    if (!message) break;
    auto writing = channel.write(share::encode_length_delimited(*message));
    if (!co_await std::move(writing)) break;
  }
}

net::awaitable<void> send_queued(std::shared_ptr<async::Queue<v1::InputMessage>> queue, secure::RecordWriter channel) {
  // Whatever is queued later is dropped, as when no sender runs: also once the sender is cancelled.
  return async::then_always(write_queued(queue, std::move(channel)), [queue]() noexcept { queue->close(); });
}

v1::InputMessage mouse(std::int32_t action, std::int32_t button, float x, float y) {
  v1::InputMessage message;
  auto* m = message.mutable_mouse();
  m->set_action(action);
  m->set_button(button);
  m->set_display(0);
  m->set_x(x);
  m->set_y(y);
  return message;
}

v1::InputMessage global_action(std::int32_t key) {
  v1::InputMessage message;
  message.mutable_global_action()->set_key(key);
  return message;
}

}  // namespace

std::shared_ptr<InputState> InputState::make(bool remote_mac) {
  return std::shared_ptr<InputState>(new InputState(remote_mac));
}

InputState::InputState(bool remote_mac) : keys_(false, remote_mac, false) {}

InputState::~InputState() {
  std::lock_guard guard(sender_lock_);
  if (outgoing_) outgoing_->close();
}

net::awaitable<std::expected<void, secure::SecureError>> InputState::open_channel(secure::SecureConnection connection,
                                                                                  async::TaskGroup& tasks) {
  auto opening = secure::SecureChannel::open(std::move(connection), secure::input_channel);
  auto opened = co_await std::move(opening);
  if (!opened) co_return std::unexpected(opened.error());
  start_sender(std::move(*opened).into_writer(), tasks);
  co_return std::expected<void, secure::SecureError>{};
}

void InputState::start_sender(secure::RecordWriter channel, async::TaskGroup& tasks) {
  auto queue = std::make_shared<Outgoing>();
  std::shared_ptr<Outgoing> previous;
  {
    std::lock_guard guard(sender_lock_);
    previous = std::exchange(outgoing_, queue);
  }
  // The previous sender writes what it still holds, then ends.
  if (previous) previous->close();
  tasks.spawn(send_queued(std::move(queue), std::move(channel)));
}

void InputState::send(v1::InputMessage message) {
  std::lock_guard guard(sender_lock_);
  if (outgoing_) (void)outgoing_->try_push(std::move(message));
}

void InputState::send_mouse_move(float x, float y) {
  send(mouse(static_cast<std::int32_t>(share::MouseAction::move), 0, x, y));
}

void InputState::send_mouse_button(api::PointerButton button, bool down, float x, float y) {
  const auto action = down ? share::MouseAction::press : share::MouseAction::release;
  send(mouse(static_cast<std::int32_t>(action), static_cast<std::int32_t>(button) + 1, x, y));
}

void InputState::send_wheel(std::int32_t dx, std::int32_t dy) {
  v1::InputMessage message;
  message.mutable_wheel()->set_delta_x(dx);
  message.mutable_wheel()->set_delta_y(dy);
  send(std::move(message));
}

void InputState::send_touch(api::TouchKind kind, float x, float y) {
  v1::InputMessage message;
  auto* t = message.mutable_touch();
  t->set_pointer(0);
  t->set_action(static_cast<std::int32_t>(kind) + 1);
  t->set_display(0);
  t->set_x(x);
  t->set_y(y);
  send(std::move(message));
}

void InputState::send_key(api::SystemKey key) { send(global_action(static_cast<std::int32_t>(key) + 1)); }

void InputState::send_text(std::string text) {
  v1::InputMessage message;
  message.mutable_text()->set_text(std::move(text));
  send(std::move(message));
}

void InputState::send_keyboard(std::uint32_t usage, bool down) {
  std::vector<KeyChange> changes;
  {
    std::lock_guard guard(keyboard_lock_);
    changes = keys_.key(usage, down);
  }
  send_changes(changes);
}

void InputState::set_keyboard_active(bool on) {
  if (on) {
    api::app_objects().keyboard.start(shared_from_this());
    return;
  }
  // The capture ends first, so no captured key can follow the releases.
  api::app_objects().keyboard.stop();
  std::vector<KeyChange> releases;
  {
    std::lock_guard guard(keyboard_lock_);
    releases = keys_.release_all();
  }
  send_changes(releases);
}

void InputState::send_changes(const std::vector<KeyChange>& changes) {
  for (const KeyChange& change : changes) {
    if (change.kind == KeyChangeKind::next_language) {
      send(global_action(static_cast<std::int32_t>(share::GlobalKey::next_language)));
      continue;
    }
    v1::InputMessage message;
    message.mutable_key()->set_usb_hid(change.usage);
    message.mutable_key()->set_down(change.down);
    send(std::move(message));
  }
}

}  // namespace varno::input
