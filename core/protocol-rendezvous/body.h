#pragma once
// Putting a body into an Envelope and taking it out again, chosen by the body's message type: each message of
// the tag table travels under exactly one tag of the oneof `body`.
#include <concepts>
#include <memory>

#include "protocol-rendezvous/envelope.h"

namespace varno::rendezvous {

template <class T>
concept EnvelopeBody = std::derived_from<T, google::protobuf::Message>;

// The oneof field that carries messages of `type`. Only the messages of the tag table are bodies; asking for any
// other type is a programming error and ends the process.
[[nodiscard]] const google::protobuf::FieldDescriptor& body_field(const google::protobuf::Descriptor& type);

// Makes `body` the Envelope's body, replacing any other.
void put_body(v1::Envelope& envelope, std::unique_ptr<google::protobuf::Message> body);

// Moves the body of `type` out of the Envelope; null when the Envelope holds no body of that type.
[[nodiscard]] std::unique_ptr<google::protobuf::Message> take_body(v1::Envelope& envelope,
                                                                   const google::protobuf::Descriptor& type);

template <EnvelopeBody Body>
[[nodiscard]] v1::Envelope with_body(Body body) {
  v1::Envelope envelope;
  put_body(envelope, std::make_unique<Body>(std::move(body)));
  return envelope;
}

}  // namespace varno::rendezvous
