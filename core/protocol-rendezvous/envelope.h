#pragma once
// The codec of the signalling connection: each WebSocket binary message carries exactly one Envelope, which
// holds at most one body.
#include <cstdint>
#include <expected>

#include "varno/rendezvous/v1/envelope.pb.h"
#include "wire/bytes.h"

namespace varno::rendezvous {

// The payload is no Envelope: broken encoding, a known field with the wrong wire type, text that is not UTF-8,
// or nesting deeper than 100 levels. Which of them stays inside the codec; a peer learns only that it failed.
enum class DecodeError : std::uint8_t { Malformed };

namespace envelope {

// The bytes of one WebSocket binary message, without a length prefix; a request_id of 0 is left out.
[[nodiscard]] wire::Bytes encode_to_vec(const v1::Envelope& envelope);

// Decodes one WebSocket binary message. A known field must come with its own wire type (request_id as a varint,
// each body as a length-delimited message); a repeated body of the same tag merges into the one held, a body of
// another tag replaces it; every other field number is skipped, so an Envelope whose only body has a tag this
// client does not know decodes without body.
[[nodiscard]] std::expected<v1::Envelope, DecodeError> decode(wire::ByteView payload);

}  // namespace envelope
}  // namespace varno::rendezvous
