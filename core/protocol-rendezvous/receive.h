#pragma once
// What a client makes of the messages the server sends: the receive rule for each binary WebSocket message, and
// the check that a waiting step got the answer it relies on.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol-rendezvous/body.h"
#include "protocol-rendezvous/values.h"

namespace varno::rendezvous {

inline constexpr std::string_view invalid_server_message = "invalid server message";

// The server broke the protocol; `text` is a fixed phrase such as "invalid server message" or "expected HelloOk".
struct ProtocolFault {
  std::string text;
};

// The server answered with Error.
struct ServerRefusal {
  ServerCode code;

  // "the server refused: " and the code's name.
  [[nodiscard]] std::string text() const;
};

using ReceiveError = std::variant<ProtocolFault, ServerRefusal>;

[[nodiscard]] std::string text(const ReceiveError& error);

// The receive rule for one binary message from the server: its Envelope, or none when it has no body (the caller
// then reads the next message); a payload that does not decode fails with "invalid server message", and an Error
// body fails with the refusal and its code.
[[nodiscard]] std::expected<std::optional<v1::Envelope>, ReceiveError> read_server_message(wire::ByteView payload);

// The answer a waiting step relies on (HelloOk after Hello, ShareRegistered after RegisterShare, JoinAccepted after
// a join, OwnDeviceShared after AskOwnDevice): its body, or the fault "expected " and the reply's name for any
// other body.
template <EnvelopeBody Reply>
[[nodiscard]] std::expected<Reply, ProtocolFault> expect_reply(v1::Envelope envelope) {
  auto body = take_body(envelope, *Reply::descriptor());
  if (!body) return std::unexpected(ProtocolFault{"expected " + Reply::descriptor()->name()});
  return std::move(static_cast<Reply&>(*body));
}

}  // namespace varno::rendezvous
