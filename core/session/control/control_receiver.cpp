#include "session/control/control_receiver.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

#include <mutex>
#include <variant>

#include "protocol-share/control/codec.h"
#include "protocol-share/control/control_values.h"
#include "protocol-share/secure/channel_byte.h"
#include "session/control/control_dispatch.h"
#include "async/wake.h"

namespace varno::session::inline control {

namespace net = boost::asio;
namespace v1 = share::v1;
using namespace net::experimental::awaitable_operators;
using Body = v1::ControlMessage::BodyCase;

struct ControlReceiver::State {
  explicit State(MessageReader r) : reader(std::move(r)) {}

  // Touched only by the one read in flight.
  MessageReader reader;
  std::mutex lock;
  bool reading = false;
  std::optional<Read> arrived;
  // After a failure the channel is out of step; every later take gives the same failure.
  std::optional<SecureError> failed;
  async::Wake ready;
};

namespace {

// Ends early, with nothing kept, when the receiver goes: its task group stops the read.
net::awaitable<void> read_one(std::shared_ptr<ControlReceiver::State> state) {
  auto frame_read = state->reader.read_frame(control_message_limit);
  auto frame = co_await std::move(frame_read);
  std::expected<v1::ControlMessage, SecureError> read = std::unexpected(SecureError::protocol("invalid control message"));
  if (!frame) {
    read = std::unexpected(std::move(frame.error()));
  } else if (auto message = share::decode_control_framed(*frame)) {
    read = std::move(*message);
  }
  {
    std::lock_guard guard(state->lock);
    state->arrived = std::move(read);
    state->reading = false;
  }
  state->ready.notify_all();
}

}  // namespace

ControlReceiver::ControlReceiver(net::any_io_executor executor, MessageReader reader,
                                 std::shared_ptr<ControlTargets> targets)
    : reads_(std::move(executor)), state_(std::make_shared<State>(std::move(reader))), targets_(std::move(targets)) {}

std::optional<ControlReceiver::Read> ControlReceiver::take() {
  std::lock_guard guard(state_->lock);
  if (state_->failed) return std::unexpected(*state_->failed);
  if (state_->arrived) {
    auto read = std::move(*state_->arrived);
    state_->arrived.reset();
    if (!read) state_->failed = read.error();
    return read;
  }
  start_read_locked();
  return std::nullopt;
}

void ControlReceiver::start_read_locked() {
  if (state_->reading) return;
  state_->reading = true;
  reads_.spawn(read_one(state_));
}

net::awaitable<void> ControlReceiver::ready() {
  for (;;) {
    {
      std::lock_guard guard(state_->lock);
      if (state_->failed || state_->arrived) co_return;
      start_read_locked();
    }
    auto ready = state_->ready.wait_until([state = state_] {
      std::lock_guard guard(state->lock);
      return state->failed || state->arrived;
    });
    if (!co_await std::move(ready)) co_return;
  }
}

std::optional<std::uint8_t> ControlReceiver::poll_until_close() {
  while (auto read = take()) {
    if (!*read) return 0;
    if ((*read)->body_case() == Body::kClose) {
      return static_cast<std::uint8_t>(share::close_reason_from_wire((*read)->close().reason()));
    }
    handle_control_message(*targets_, std::move(**read));
  }
  return std::nullopt;
}

std::optional<std::expected<void, SessionError>> ControlReceiver::poll_until_first_frame() {
  while (auto read = take()) {
    if (!*read) return std::unexpected(SessionError::secure(std::move(read->error())));
    switch ((*read)->body_case()) {
      case Body::kFirstFrameReceived:
        return std::expected<void, SessionError>{};
      case Body::kClose:
        return std::unexpected(SessionError::peer_left());
      default:
        handle_control_message(*targets_, std::move(**read));
    }
  }
  return std::nullopt;
}

net::awaitable<std::uint8_t> ControlReceiver::run_until_close() {
  for (;;) {
    if (auto end = poll_until_close()) co_return *end;
    co_await ready();
  }
}

net::awaitable<std::expected<void, SessionError>> ControlReceiver::run_until_first_frame() {
  for (;;) {
    if (auto end = poll_until_first_frame()) co_return std::move(*end);
    co_await ready();
  }
}

std::optional<SessionError> relayed_reject(SecureSession& session, ByteView sealed) {
  auto record = session.open_message_record(sealed);
  if (!record || record->channel != control_channel) return std::nullopt;
  auto message = share::decode_control_loop(record->payload);
  if (!message || message->body_case() != Body::kReject) return std::nullopt;
  switch (static_cast<share::RejectReason>(message->reject().reason())) {
    case share::RejectReason::wrong_secret:
      return SessionError::wrong_secret();
    case share::RejectReason::locked:
      return SessionError::locked(message->reject().locked_seconds());
    default:
      return std::nullopt;
  }
}

}  // namespace varno::session::control
