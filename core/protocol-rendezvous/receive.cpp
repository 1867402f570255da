#include "protocol-rendezvous/receive.h"

#include "protocol-rendezvous/envelope.h"

namespace varno::rendezvous {

std::string ServerRefusal::text() const {
  std::string out = "the server refused: ";
  out += name(code);
  return out;
}

std::string text(const ReceiveError& error) {
  if (const auto* fault = std::get_if<ProtocolFault>(&error)) return fault->text;
  return std::get<ServerRefusal>(error).text();
}

std::expected<std::optional<v1::Envelope>, ReceiveError> read_server_message(wire::ByteView payload) {
  auto envelope = envelope::decode(payload);
  if (!envelope) return std::unexpected(ProtocolFault{std::string(invalid_server_message)});
  switch (envelope->body_case()) {
    case v1::Envelope::BODY_NOT_SET:
      return std::nullopt;
    case v1::Envelope::kError:
      return std::unexpected(ServerRefusal{server_code(envelope->error().code())});
    default:
      return std::move(*envelope);
  }
}

}  // namespace varno::rendezvous
