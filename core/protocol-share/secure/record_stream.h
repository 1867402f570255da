#pragma once
// Ordered, numbered stream records of one channel: the read half and the write half.
//
// Each direction of a channel's stream numbers its records 0, 1, 2, ...; the opener's announcement is record 0
// of its direction and carries no payload. Each half belongs to one task at a time. An operation that is
// abandoned midway (cancelled, or raced against a timer that won) may have moved part of a record, which
// leaves the stream out of step: such a half is not used again.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/secure_session.h"
#include "protocol-share/secure/shared_stream.h"
#include "wire/bytes.h"

namespace varno {

// The most payload one stream record carries; longer payloads are cut into records of this size.
inline constexpr std::size_t stream_record_max_payload = 0x3FFF;

// Reads one whole stream record and opens it: "record is too large" for a length above 0x4020, reported before
// anything is read or allocated for the body; `Io` for a failing or ending stream; the session's error when the
// record does not open. Channel byte and sequence are left to the caller.
[[nodiscard]] boost::asio::awaitable<std::expected<StreamRecord, SecureError>> read_stream_record(
    std::shared_ptr<SharedStream> stream, std::shared_ptr<SecureSession> session);

class RecordReader {
 public:
  RecordReader(std::shared_ptr<SharedStream> stream, std::shared_ptr<SecureSession> session,
               std::uint64_t read_sequence, std::uint8_t channel);

  // The payload of the next record that has one; empty records are skipped but counted. A record of another
  // channel byte or with another sequence than the next one is `Rejected`. A refused record does not advance
  // the sequence, so the reader stays refused afterwards.
  [[nodiscard]] boost::asio::awaitable<std::expected<Bytes, SecureError>> read();

  std::uint8_t channel() const noexcept { return channel_; }

 private:
  std::shared_ptr<SharedStream> stream_;
  std::shared_ptr<SecureSession> session_;
  std::uint64_t read_sequence_;
  std::uint8_t channel_;
};

class RecordWriter {
 public:
  RecordWriter(std::shared_ptr<SharedStream> stream, std::shared_ptr<SecureSession> session,
               std::uint64_t write_sequence, std::uint8_t channel);

  // Cuts the payload into records of at most 16,383 bytes, writes them in order and flushes. An empty payload
  // sends no record and only flushes. A failed seal leaves the records before it written and writes no more.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SecureError>> write(Bytes payload);

  std::uint8_t channel() const noexcept { return channel_; }

 private:
  std::shared_ptr<SharedStream> stream_;
  std::shared_ptr<SecureSession> session_;
  std::uint64_t write_sequence_;
  std::uint8_t channel_;
};

}  // namespace varno
