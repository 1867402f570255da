#pragma once
// Reassembles length-delimited share messages from the payloads of a channel's stream records.
//
// Records only carry a byte sequence: one message may span several records, and one record may hold the end of
// one message and the start of the next. Bytes received but not yet returned stay for the next call.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <expected>
#include <optional>

#include "protocol-share/secure/record_stream.h"
#include "protocol-share/secure/secure_error.h"
#include "wire/bytes.h"

namespace varno::secure {

// The largest message each channel's reader takes.
inline constexpr std::size_t control_message_limit = 0x10000;
inline constexpr std::size_t input_message_limit = 0x10000;
inline constexpr std::size_t refine_tile_message_limit = 0x100000;
inline constexpr std::size_t clipboard_message_limit = 0x100010;
inline constexpr std::size_t file_chunk_message_limit = 0x10020;

// Looks at the varint length prefix at the start of `buffer`: the length of the whole frame (prefix and
// message) once the prefix is complete, nothing while more bytes are needed. "invalid message length" when ten
// bytes hold no whole varint; "message is too large" when the length is above `limit`.
[[nodiscard]] std::expected<std::optional<std::size_t>, SecureError> length_delimited_header(wire::ByteView buffer,
                                                                                             std::size_t limit);

// The receive buffer of a channel's reader: record payloads go in, whole length-delimited frames come out. It
// does no I/O, so it may work wherever the payloads are opened.
class MessageBuffer {
 public:
  void append(wire::ByteView payload);

  // The next whole message of the kind (one of the share::v1 messages below), or none while more bytes are
  // needed. Per kind:
  // - ControlMessage, InputMessage: a frame that does not decode, or a message without a body, is
  //   skipped and the next one is returned;
  // - RefineTile: a frame that does not decode is "invalid refine message";
  // - ClipboardText: "invalid clipboard message", and "clipboard text is too long" above 1,048,576 bytes;
  // - FileChunk: "invalid file message", and "file chunk is too long" above 65,536 bytes of data.
  // Beyond those, the framing errors of length_delimited_header with `limit`.
  template <class Message>
  [[nodiscard]] std::expected<std::optional<Message>, SecureError> take(std::size_t limit);

  // The next whole frame (length prefix and message) undecoded, with the same framing checks.
  [[nodiscard]] std::expected<std::optional<wire::Bytes>, SecureError> take_frame(std::size_t limit);

 private:
  // The unread bytes are bytes_[start_..]; what lies before start_ is dropped when the next payload comes.
  wire::Bytes bytes_;
  std::size_t start_ = 0;
};

class MessageReader {
 public:
  explicit MessageReader(RecordReader records);

  // The next message of the kind, read with the record reader's checks and the buffer's (MessageBuffer::take).
  template <class Message>
  [[nodiscard]] boost::asio::awaitable<std::expected<Message, SecureError>> read_message(std::size_t limit);

  // The next whole frame (length prefix and message) undecoded, read with the same checks, for a reader that
  // reacts to a frame that does not decode in its own way.
  [[nodiscard]] boost::asio::awaitable<std::expected<wire::Bytes, SecureError>> read_frame(std::size_t limit);

 private:
  MessageBuffer buffer_;
  RecordReader records_;
};

}  // namespace varno::secure
