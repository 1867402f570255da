#pragma once
// One logical channel of a peer connection, on a link stream of its own.
//
// The opener announces the channel with an empty record that names its channel byte; the other side accepts it
// by that record. A channel is then split into its read and write halves, or turned into a message reader, a
// record writer or both; the halves share the stream, which closes when the last of them is dropped.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <utility>

#include "protocol-share/secure/connection.h"
#include "protocol-share/secure/message_reader.h"
#include "protocol-share/secure/record_stream.h"
#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/session.h"
#include "protocol-share/secure/shared_stream.h"

namespace varno::secure {

class SecureChannel {
 public:
  // Opens a stream on the connection's link and writes and flushes the announcement (record 0, no payload).
  // The channel byte lies from 1 to 11.
  [[nodiscard]] static boost::asio::awaitable<std::expected<SecureChannel, SecureError>> open(
      SecureConnection connection, std::uint8_t channel);
  // The next channel that the peer opened. A stream whose announcement names no channel byte from 1 to 11 is
  // closed and the next one awaited; an announcement that cannot be read or opened, or whose sequence is not
  // 0, ends the wait with its error.
  [[nodiscard]] static boost::asio::awaitable<std::expected<SecureChannel, SecureError>> accept(
      SecureConnection connection);

  std::uint8_t channel() const noexcept { return channel_; }

  [[nodiscard]] std::pair<RecordReader, RecordWriter> split() &&;
  // The write half is dropped.
  [[nodiscard]] MessageReader into_reader() &&;
  // The write half is dropped; the records are cut from the stream here and may be opened elsewhere.
  [[nodiscard]] std::pair<RecordSource, RecordOpener> into_sealed_reader() &&;
  // The read half is dropped.
  [[nodiscard]] RecordWriter into_writer() &&;
  [[nodiscard]] std::pair<MessageReader, RecordWriter> into_halves() &&;

 private:
  SecureChannel(RecordSource records, std::shared_ptr<SecureSession> session, std::uint64_t write_sequence,
                std::uint64_t read_sequence, std::uint8_t channel);

  // Holds the stream, and what the accepting side read past the announcement.
  RecordSource records_;
  std::shared_ptr<SecureSession> session_;
  std::uint64_t write_sequence_;
  std::uint64_t read_sequence_;
  std::uint8_t channel_;
};

}  // namespace varno::secure
