#include "protocol-share/control/codec.h"

#include <google/protobuf/io/coded_stream.h>

#include "wire/proto_strict.h"

namespace varno::share {
namespace {

using google::protobuf::io::CodedOutputStream;

wire::Bytes framed(const google::protobuf::Message& message) {
  // ByteSizeLong caches the sizes that the serialiser then relies on.
  const std::size_t length = message.ByteSizeLong();
  wire::Bytes out(static_cast<std::size_t>(CodedOutputStream::VarintSize64(length)) + length);
  std::uint8_t* body = CodedOutputStream::WriteVarint64ToArray(length, out.data());
  message.SerializeWithCachedSizesToArray(body);
  return out;
}

template <class Message>
std::expected<Message, DecodeError> decode_framed(wire::ByteView frame) {
  wire::ByteView body, rest;
  if (!wire::split_length_delimited(frame, body, rest) || !rest.empty()) return std::unexpected(DecodeError::Malformed);
  Message message;
  if (!wire::strict_merge(body, message, wire::framed_budget)) return std::unexpected(DecodeError::Malformed);
  return message;
}

}  // namespace

wire::Bytes encode_control_to_vec(const v1::ControlMessage& message) {
  wire::Bytes out;
  wire::append_message(out, message);
  return out;
}

wire::Bytes encode_length_delimited(const v1::ControlMessage& message) { return framed(message); }
wire::Bytes encode_length_delimited(const v1::InputMessage& message) { return framed(message); }
wire::Bytes encode_length_delimited(const v1::RefineTile& message) { return framed(message); }
wire::Bytes encode_length_delimited(const v1::ClipboardText& message) { return framed(message); }
wire::Bytes encode_length_delimited(const v1::FileChunk& message) { return framed(message); }

std::expected<v1::ControlMessage, DecodeError> decode_control_loop(wire::ByteView bare) {
  v1::ControlMessage message;
  if (!wire::strict_merge(bare, message, wire::bare_budget)) return std::unexpected(DecodeError::Malformed);
  return message;
}

std::optional<v1::ControlMessage> decode_control_length_delimited(wire::ByteView frame) {
  auto message = decode_framed<v1::ControlMessage>(frame);
  if (!message || message->body_case() == v1::ControlMessage::BODY_NOT_SET) return std::nullopt;
  return std::move(*message);
}

std::expected<v1::ControlMessage, DecodeError> decode_control_framed(wire::ByteView frame) {
  return decode_framed<v1::ControlMessage>(frame);
}

std::optional<v1::InputMessage> decode_input_length_delimited(wire::ByteView frame) {
  auto message = decode_framed<v1::InputMessage>(frame);
  if (!message || message->body_case() == v1::InputMessage::BODY_NOT_SET) return std::nullopt;
  return std::move(*message);
}

std::expected<v1::RefineTile, DecodeError> decode_refine_tile_length_delimited(wire::ByteView frame) {
  return decode_framed<v1::RefineTile>(frame);
}

std::expected<v1::ClipboardText, DecodeError> decode_clipboard_text_length_delimited(wire::ByteView frame) {
  return decode_framed<v1::ClipboardText>(frame);
}

std::expected<v1::FileChunk, DecodeError> decode_file_chunk_length_delimited(wire::ByteView frame) {
  return decode_framed<v1::FileChunk>(frame);
}

}  // namespace varno::share
