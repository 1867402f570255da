#include "session/control/control_receiver.h"

#include "protocol-share/control/codec.h"
#include "protocol-share/control/control_values.h"
#include "protocol-share/secure/channel_byte.h"
#include "session/control/control_dispatch.h"

namespace varno::session::inline control {

namespace net = boost::asio;
namespace v1 = share::v1;
using Body = v1::ControlMessage::BodyCase;

net::awaitable<void> receive_control(secure::MessageReader reader, std::shared_ptr<ControlTargets> targets,
                                     std::shared_ptr<PeerEvents> events) {
  for (;;) {
    auto frame_read = reader.read_frame(secure::control_message_limit);
    auto frame = co_await std::move(frame_read);
    if (!frame) {
      events->control_failed(std::move(frame.error()));
      co_return;
    }
    auto message = share::decode_control_framed(*frame);
    if (!message) {
      events->control_failed(secure::SecureError::protocol("invalid control message"));
      co_return;
    }
    switch (message->body_case()) {
      case Body::kClose:
        events->closed(static_cast<EndCode>(share::close_reason_from_wire(message->close().reason())));
        co_return;
      case Body::kFirstFrameReceived:
        events->first_frame_reported();
        break;
      default:
        handle_control_message(*targets, std::move(*message));
    }
  }
}

std::optional<SessionError> relayed_reject(secure::SecureSession& session, wire::ByteView sealed) {
  auto record = session.open_message_record(sealed);
  if (!record || record->channel != secure::control_channel) return std::nullopt;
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
