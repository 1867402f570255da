#pragma once
// Ordered, numbered stream records of one channel: the read half and the write half.
//
// Each direction of a channel's stream numbers its records 0, 1, 2, ...; the opener's announcement is record 0
// of its direction and carries no payload. Each half belongs to one task at a time. An operation that is
// abandoned midway (cancelled, or raced against a timer that won) may have moved part of a record, which
// leaves the stream out of step: such a half is not used again.
//
// Sealing and opening can be split from writing and reading: a RecordSealer and a RecordOpener hold no stream,
// so a blocking job can do the cryptography of a bulk transfer while the task moves the bytes.
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "protocol-share/secure/secure_error.h"
#include "protocol-share/secure/session.h"
#include "protocol-share/secure/shared_stream.h"
#include "wire/bytes.h"

namespace varno::secure {

// The most payload one stream record carries; longer payloads are cut into records of this size.
inline constexpr std::size_t stream_record_max_payload = 0x3FFF;

// Whole stream records taken from a channel's stream: the first `length` bytes of `buffer`, length prefixes
// included. The buffer may be larger than the records; given back as the room of a later take, it is used again.
struct WholeRecords {
  wire::Bytes buffer;
  std::size_t length = 0;

  [[nodiscard]] wire::ByteView records() const { return wire::ByteView(buffer).first(length); }
};

// The read side of a channel's stream. It takes whatever the stream has ready, up to 256 KiB at a time, and cuts
// the stream records out of it: one record may come in several reads and one read may carry several records.
// Bytes read past a record stay here for the next one. Every call checks each record's length: "record is too
// large" for a length above 0x4020, reported as soon as the length is in; `Io` for a failing stream or one
// that ends inside a record. A call served from bytes already here still lets the executor run other work once
// before it completes, as a read from the stream would: a task that reads many buffered records in a row does
// not hold its strand, and no call completes inside the one that started it.
class RecordSource {
 public:
  explicit RecordSource(std::shared_ptr<SharedStream> stream);

  // The L bytes of the next record after its length prefix; the view lasts until the next call.
  [[nodiscard]] boost::asio::awaitable<std::expected<wire::ByteView, SecureError>> next_body();
  // Every whole record that has arrived, at least one; waits for the stream while none has. Records of a bulk
  // read are handed over in the buffer they were read into, and `room` becomes the buffer of the next reads;
  // fewer are copied into `room`. Either way a reader that hands back the buffers of records it has opened reuses
  // them rather than asking the allocator for fresh memory each time.
  [[nodiscard]] boost::asio::awaitable<std::expected<WholeRecords, SecureError>> take_whole(wire::Bytes room = {});

  const std::shared_ptr<SharedStream>& stream() const noexcept { return stream_; }
  // The stream alone, for a channel that only writes; what was read ahead is dropped.
  [[nodiscard]] std::shared_ptr<SharedStream> into_stream() && { return std::move(stream_); }

 private:
  // The length of the whole record at the front of the unread bytes; none while it is not all in.
  [[nodiscard]] std::expected<std::optional<std::size_t>, SecureError> whole_record_at(std::size_t at) const;
  // Reads once from the stream, after the unread bytes.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SecureError>> read_more();

  std::shared_ptr<SharedStream> stream_;
  // The unread bytes are buffer_[start_, end_); the buffer is made at the first read.
  wire::Bytes buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// Opens the records of one channel's stream in order and checks that each is the channel's next record.
class RecordOpener {
 public:
  RecordOpener(std::shared_ptr<SecureSession> session, std::uint64_t read_sequence, std::uint8_t channel);

  // The payload of the record whose L bytes are `body`, empty for an empty record (which counts all the same).
  // The session's error when it does not open; `Rejected` for a record of another channel byte or with another
  // sequence than the next one. A refused record does not advance the sequence, so the opener stays refused.
  [[nodiscard]] std::expected<wire::Bytes, SecureError> open(wire::ByteView body);

 private:
  std::shared_ptr<SecureSession> session_;
  std::uint64_t read_sequence_;
  std::uint8_t channel_;
};

// Calls `payload(Bytes)` with the payload of every record in `records` (whole records, length prefixes
// included, as WholeRecords::records gives them), empty ones too, in order; stops at the first error.
template <class OnPayload>
[[nodiscard]] std::expected<void, SecureError> open_records(RecordOpener& opener, wire::ByteView records,
                                                            OnPayload&& payload) {
  while (!records.empty()) {
    const std::size_t length = records.size() < 2 ? records.size() : wire::read_be<std::uint16_t>(records.data());
    if (2 + length > records.size()) return std::unexpected(SecureError::protocol("record is cut short"));
    auto opened = opener.open(records.subspan(2, length));
    if (!opened) return std::unexpected(std::move(opened.error()));
    payload(std::move(*opened));
    records = records.subspan(2 + length);
  }
  return {};
}

class RecordReader {
 public:
  RecordReader(RecordSource records, std::shared_ptr<SecureSession> session, std::uint64_t read_sequence,
               std::uint8_t channel);

  // The payload of the next record that has one, with the opener's checks; empty records are skipped but
  // counted.
  [[nodiscard]] boost::asio::awaitable<std::expected<wire::Bytes, SecureError>> read();

  std::uint8_t channel() const noexcept { return channel_; }

 private:
  RecordSource records_;
  RecordOpener opener_;
  std::uint8_t channel_;
};

// Records sealed before they are written: whole records of one channel, length prefixes included, numbered
// from `first_sequence` up to before `next_sequence`.
struct SealedRecords {
  wire::Bytes bytes;
  std::uint64_t first_sequence = 0;
  std::uint64_t next_sequence = 0;
};

// Seals the records of one channel from a sequence on and keeps them until they are taken.
class RecordSealer {
 public:
  // The records go into `room` first, emptied: a sender that seals batch after batch hands back the buffer of a
  // batch written, rather than asking the allocator for fresh memory each time.
  RecordSealer(std::shared_ptr<SecureSession> session, std::uint64_t sequence, std::uint8_t channel,
               wire::Bytes room = {});

  // Cuts the payload into records of at most 16,383 bytes and seals them after those held. An empty payload
  // seals nothing. On a failed seal the records before it stay held.
  [[nodiscard]] std::expected<void, SecureError> seal(wire::ByteView payload);
  // The records held, in order; the sealer goes on after them.
  [[nodiscard]] SealedRecords take();

 private:
  std::shared_ptr<SecureSession> session_;
  SealedRecords held_;
  std::uint8_t channel_;
};

class RecordWriter {
 public:
  RecordWriter(std::shared_ptr<SharedStream> stream, std::shared_ptr<SecureSession> session,
               std::uint64_t write_sequence, std::uint8_t channel);

  // Cuts the payload into records of at most 16,383 bytes, writes them in order in one write and flushes. An
  // empty payload sends no record and only flushes. A failed seal leaves the records before it written and
  // writes no more.
  [[nodiscard]] boost::asio::awaitable<std::expected<void, SecureError>> write(wire::Bytes payload);

  // A sealer whose records follow those that this writer has written.
  [[nodiscard]] RecordSealer sealer(wire::Bytes room = {}) const {
    return RecordSealer(session_, write_sequence_, channel_, std::move(room));
  }
  // A sealer whose records follow `records`, sealed for this writer and not written yet.
  [[nodiscard]] RecordSealer sealer_after(const SealedRecords& records, wire::Bytes room = {}) const {
    return RecordSealer(session_, records.next_sequence, channel_, std::move(room));
  }
  // Writes records that such a sealer made, in one write, and flushes; they must follow those written so far
  // (a gap in the numbering is a fault of the caller and ends the process). Records sealed and never written
  // leave no trace: the next sealer starts where the writer is. Gives back the records' buffer, for the room of
  // a later sealer.
  [[nodiscard]] boost::asio::awaitable<std::expected<wire::Bytes, SecureError>> write_sealed(SealedRecords records);

  std::uint8_t channel() const noexcept { return channel_; }

 private:
  // Writes the records without a flush and gives back their buffer.
  [[nodiscard]] boost::asio::awaitable<std::expected<wire::Bytes, SecureError>> put(SealedRecords records);

  std::shared_ptr<SharedStream> stream_;
  std::shared_ptr<SecureSession> session_;
  std::uint64_t write_sequence_;
  std::uint8_t channel_;
};

}  // namespace varno::secure
