#pragma once
// Encoding and strict decoding of the five messages that travel between a sharer and a viewer.
//
// Signalling carries a ControlMessage bare, sealed in one message record; every channel carries its messages
// length-delimited (a varint of the encoded length, then the encoding). Decoding follows the strict rules of
// wire/proto_strict.h: a known field with the wrong wire type, a string that is not UTF-8 or nesting beyond the
// budget fails the whole message; unknown fields are skipped and not kept.
#include <expected>
#include <optional>

#include "varno/share/v1/clipboard.pb.h"
#include "varno/share/v1/control.pb.h"
#include "varno/share/v1/files.pb.h"
#include "varno/share/v1/input.pb.h"
#include "varno/share/v1/refine_tile.pb.h"
#include "wire/bytes.h"

namespace varno::share {

enum class DecodeError { Malformed };

// The bare encoding, without a length prefix; empty when `body` is unset.
[[nodiscard]] wire::Bytes encode_control_to_vec(const v1::ControlMessage& message);

// The length-delimited form, allocated once with exactly its size. A ControlMessage without `body` is the
// single byte 00.
[[nodiscard]] wire::Bytes encode_length_delimited(const v1::ControlMessage& message);
[[nodiscard]] wire::Bytes encode_length_delimited(const v1::InputMessage& message);
[[nodiscard]] wire::Bytes encode_length_delimited(const v1::RefineTile& message);
[[nodiscard]] wire::Bytes encode_length_delimited(const v1::ClipboardText& message);
[[nodiscard]] wire::Bytes encode_length_delimited(const v1::FileChunk& message);

// Decodes exactly one bare ControlMessage (the payload of a signalling record). Members of `body` merge when the
// tag repeats and replace each other otherwise, so the last member wins. An empty input gives no `body`.
[[nodiscard]] std::expected<v1::ControlMessage, DecodeError> decode_control_loop(wire::ByteView bare);

// Decode exactly one frame: the varint prefix and the message, nothing after it. The framed message counts as
// one level of nesting. The control and input forms give nothing both for a frame that does not decode and for a
// message without `body`, since their channels skip both alike.
[[nodiscard]] std::optional<v1::ControlMessage> decode_control_length_delimited(wire::ByteView frame);
[[nodiscard]] std::optional<v1::InputMessage> decode_input_length_delimited(wire::ByteView frame);
// The same frame decoded for a reader that ends at a frame that does not decode; a message without `body` is
// a message.
[[nodiscard]] std::expected<v1::ControlMessage, DecodeError> decode_control_framed(wire::ByteView frame);
[[nodiscard]] std::expected<v1::RefineTile, DecodeError> decode_refine_tile_length_delimited(wire::ByteView frame);
[[nodiscard]] std::expected<v1::ClipboardText, DecodeError> decode_clipboard_text_length_delimited(
    wire::ByteView frame);
[[nodiscard]] std::expected<v1::FileChunk, DecodeError> decode_file_chunk_length_delimited(wire::ByteView frame);

}  // namespace varno::share
