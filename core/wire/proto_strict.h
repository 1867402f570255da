#pragma once
// Strict protobuf decoding for the two message packages.
//
// libprotobuf is lenient where the peer and rendezvous protocols are not: it keeps a known field that arrives
// with the wrong wire type as an unknown field, and its nesting limit counts differently. So every input is
// first walked against the message's descriptor, and only input that passes is handed to the library.
#include <google/protobuf/message.h>

#include "wire/bytes.h"

namespace varno::wire {

// The nesting budget of a bare message: its own fields may hold 100 levels of messages or groups.
inline constexpr int bare_budget = 100;
// A length-delimited message counts its frame as one level.
inline constexpr int framed_budget = 99;

// Checks the encoding of one message against its type:
// - keys are varints of at most 32 bits with a field number above 0 and a wire type of 0 to 5;
// - a known field comes with its type's wire type (repeated scalars also packed); a group end matches its start;
// - strings are UTF-8; lengths and varints stay inside the input;
// - every nested message or group takes one level of the budget, and one met with the budget at 0 fails.
// Unknown fields are skipped after the same syntax checks.
[[nodiscard]] bool check_encoding(ByteView bytes, const google::protobuf::Descriptor& type, int budget);

// Checks the encoding, then merges the fields into `into` (the library's merge rules: scalars replace, lists
// append, a message or the held oneof member merges) and drops unknown fields, so that nothing of them is kept.
// On failure `into` may hold part of the input.
[[nodiscard]] bool strict_merge(ByteView bytes, google::protobuf::Message& into, int budget);

// Splits a varint length prefix off a length-delimited message: the body, or false when the prefix is
// malformed or the body runs past the input. `rest` receives what follows the body.
[[nodiscard]] bool split_length_delimited(ByteView in, ByteView& body, ByteView& rest);

// Appends the varint length of `body` and `body` itself.
void append_length_delimited(Bytes& out, ByteView body);

// Appends a message's encoding.
void append_message(Bytes& out, const google::protobuf::Message& message);

}  // namespace varno::wire
