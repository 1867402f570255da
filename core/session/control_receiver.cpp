#include "session/control_receiver.h"

#include "protocol-share/control/codec.h"
#include "protocol-share/control/control_values.h"
#include "protocol-share/secure/channel_byte.h"
#include "session/control_dispatch.h"

namespace varno::session {

namespace net = boost::asio;
namespace v1 = share::v1;
using Body = v1::ControlMessage::BodyCase;

ControlReceiver::ControlReceiver(MessageReader reader, std::shared_ptr<ControlTargets> targets)
    : reader_(std::move(reader)), targets_(std::move(targets)) {}

net::awaitable<std::uint8_t> ControlReceiver::run_until_close() {
  for (;;) {
    auto message = co_await reader_.read_message<v1::ControlMessage>(control_message_limit);
    if (!message) co_return 0;
    if (message->body_case() == Body::kClose) {
      co_return static_cast<std::uint8_t>(share::close_reason_from_wire(message->close().reason()));
    }
    handle_control_message(*targets_, std::move(*message));
  }
}

net::awaitable<std::expected<void, SessionError>> ControlReceiver::run_until_first_frame() {
  for (;;) {
    auto message = co_await reader_.read_message<v1::ControlMessage>(control_message_limit);
    if (!message) co_return std::unexpected(SessionError::secure(std::move(message.error())));
    switch (message->body_case()) {
      case Body::kFirstFrameReceived:
        co_return std::expected<void, SessionError>{};
      case Body::kClose:
        co_return std::unexpected(SessionError::peer_left());
      default:
        handle_control_message(*targets_, std::move(*message));
    }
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

}  // namespace varno::session
