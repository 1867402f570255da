#include "protocol-rendezvous/envelope.h"

#include "wire/proto_strict.h"

namespace varno::rendezvous::envelope {

wire::Bytes encode_to_vec(const v1::Envelope& envelope) {
  wire::Bytes out;
  wire::append_message(out, envelope);
  return out;
}

std::expected<v1::Envelope, DecodeError> decode(wire::ByteView payload) {
  v1::Envelope envelope;
  // A WebSocket message frames the Envelope itself, so it gets the budget of a bare message: 100 levels.
  if (!wire::strict_merge(payload, envelope, wire::bare_budget)) return std::unexpected(DecodeError::Malformed);
  return envelope;
}

}  // namespace varno::rendezvous::envelope
