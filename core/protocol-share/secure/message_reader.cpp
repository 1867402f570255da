#include "protocol-share/secure/message_reader.h"

#include <type_traits>

#include "protocol-share/control/clipboard_text.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/control/file_messages.h"

namespace varno::secure {
namespace {

namespace net = boost::asio;
namespace v1 = share::v1;

// A varint is at most ten bytes.
constexpr std::size_t varint_max_len = 10;

template <class Message>
using Reading = net::awaitable<std::expected<Message, SecureError>>;

// What one whole frame gives: a message, nothing when the channel skips the frame, or the reader's error.
template <class Message>
using Taken = std::expected<std::optional<Message>, SecureError>;

Taken<v1::ControlMessage> decode_frame(wire::ByteView frame, std::type_identity<v1::ControlMessage>) {
  return share::decode_control_length_delimited(frame);
}

Taken<v1::InputMessage> decode_frame(wire::ByteView frame, std::type_identity<v1::InputMessage>) {
  return share::decode_input_length_delimited(frame);
}

Taken<v1::RefineTile> decode_frame(wire::ByteView frame, std::type_identity<v1::RefineTile>) {
  auto tile = share::decode_refine_tile_length_delimited(frame);
  if (!tile) return std::unexpected(SecureError::protocol("invalid refine message"));
  return std::move(*tile);
}

Taken<v1::ClipboardText> decode_frame(wire::ByteView frame, std::type_identity<v1::ClipboardText>) {
  auto text = share::decode_clipboard_text_length_delimited(frame);
  if (!text) return std::unexpected(SecureError::protocol("invalid clipboard message"));
  if (!share::clipboard_text_within_limit(*text)) {
    return std::unexpected(SecureError::protocol("clipboard text is too long"));
  }
  return std::move(*text);
}

Taken<v1::FileChunk> decode_frame(wire::ByteView frame, std::type_identity<v1::FileChunk>) {
  auto chunk = share::decode_file_chunk_length_delimited(frame);
  if (!chunk) return std::unexpected(SecureError::protocol("invalid file message"));
  if (!share::file_chunk_within_limit(*chunk)) return std::unexpected(SecureError::protocol("file chunk is too long"));
  return std::move(*chunk);
}

}  // namespace

std::expected<std::optional<std::size_t>, SecureError> length_delimited_header(wire::ByteView buffer,
                                                                               std::size_t limit) {
  std::uint64_t length = 0;
  bool beyond_64_bits = false;
  const std::size_t available = std::min(buffer.size(), varint_max_len);
  for (std::size_t i = 0; i < available; ++i) {
    const std::uint8_t b = buffer[i];
    if (i == varint_max_len - 1 && b > 1) beyond_64_bits = true;
    length |= std::uint64_t{b & 0x7Fu} << (7 * i);
    if (b & 0x80) continue;
    if (beyond_64_bits || length > limit) return std::unexpected(SecureError::protocol("message is too large"));
    return i + 1 + static_cast<std::size_t>(length);
  }
  if (buffer.size() > varint_max_len - 1) return std::unexpected(SecureError::protocol("invalid message length"));
  return std::nullopt;
}

void MessageBuffer::append(wire::ByteView payload) {
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
  start_ = 0;
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
}

template <class Message>
std::expected<std::optional<Message>, SecureError> MessageBuffer::take(std::size_t limit) {
  for (;;) {
    const wire::ByteView unread = wire::ByteView(bytes_).subspan(start_);
    auto frame_len = length_delimited_header(unread, limit);
    if (!frame_len) return std::unexpected(std::move(frame_len.error()));
    if (!*frame_len || **frame_len > unread.size()) return std::nullopt;
    auto taken = decode_frame(unread.first(**frame_len), std::type_identity<Message>{});
    start_ += **frame_len;
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (*taken) return std::move(*taken);
  }
}

std::expected<std::optional<wire::Bytes>, SecureError> MessageBuffer::take_frame(std::size_t limit) {
  const wire::ByteView unread = wire::ByteView(bytes_).subspan(start_);
  auto frame_len = length_delimited_header(unread, limit);
  if (!frame_len) return std::unexpected(std::move(frame_len.error()));
  if (!*frame_len || **frame_len > unread.size()) return std::nullopt;
  wire::Bytes frame(unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(**frame_len));
  start_ += **frame_len;
  return frame;
}

MessageReader::MessageReader(RecordReader records) : records_(std::move(records)) {}

template <class Message>
Reading<Message> MessageReader::read_message(std::size_t limit) {
  for (;;) {
    auto message = buffer_.take<Message>(limit);
    if (!message) co_return std::unexpected(std::move(message.error()));
    if (*message) co_return std::move(**message);
    auto payload = co_await records_.read();
    if (!payload) co_return std::unexpected(std::move(payload.error()));
    buffer_.append(*payload);
  }
}

net::awaitable<std::expected<wire::Bytes, SecureError>> MessageReader::read_frame(std::size_t limit) {
  for (;;) {
    auto frame = buffer_.take_frame(limit);
    if (!frame) co_return std::unexpected(std::move(frame.error()));
    if (*frame) co_return std::move(**frame);
    auto payload = co_await records_.read();
    if (!payload) co_return std::unexpected(std::move(payload.error()));
    buffer_.append(*payload);
  }
}

template Taken<v1::ControlMessage> MessageBuffer::take<v1::ControlMessage>(std::size_t);
template Taken<v1::InputMessage> MessageBuffer::take<v1::InputMessage>(std::size_t);
template Taken<v1::RefineTile> MessageBuffer::take<v1::RefineTile>(std::size_t);
template Taken<v1::ClipboardText> MessageBuffer::take<v1::ClipboardText>(std::size_t);
template Taken<v1::FileChunk> MessageBuffer::take<v1::FileChunk>(std::size_t);
template Reading<v1::ControlMessage> MessageReader::read_message<v1::ControlMessage>(std::size_t);
template Reading<v1::InputMessage> MessageReader::read_message<v1::InputMessage>(std::size_t);
template Reading<v1::RefineTile> MessageReader::read_message<v1::RefineTile>(std::size_t);
template Reading<v1::ClipboardText> MessageReader::read_message<v1::ClipboardText>(std::size_t);
template Reading<v1::FileChunk> MessageReader::read_message<v1::FileChunk>(std::size_t);

}  // namespace varno::secure
