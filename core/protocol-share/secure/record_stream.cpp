#include "protocol-share/secure/record_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "async/next_turn.h"
#include "wire/fail_fast.h"

namespace varno::secure {

namespace net = boost::asio;

namespace {

constexpr std::size_t record_head_len = 2;
// What a stream record adds to its payload: the length, the nonce, the channel byte and sequence, and the tag.
constexpr std::size_t sealed_stream_record_overhead = record_head_len + record_nonce_len + 1 + 8 + record_tag_len;
// One read takes up to this much; it holds at least one whole record of the largest length.
constexpr std::size_t read_ahead_bytes = 0x40000;
static_assert(read_ahead_bytes >= record_head_len + stream_record_max_len);
// Records from this many bytes on are handed over in the read buffer itself; fewer are copied out of it, so that a
// stream that brings a record or two per read does not hand a read buffer over for each.
constexpr std::size_t handover_bytes = read_ahead_bytes / 4;

}  // namespace

RecordSource::RecordSource(std::shared_ptr<SharedStream> stream) : stream_(std::move(stream)) {}

std::expected<std::optional<std::size_t>, SecureError> RecordSource::whole_record_at(std::size_t at) const {
  if (end_ - at < record_head_len) return std::nullopt;
  const std::size_t length = wire::read_be<std::uint16_t>(buffer_.data() + at);
  if (length > stream_record_max_len) return std::unexpected(SecureError::protocol("record is too large"));
  if (end_ - at < record_head_len + length) return std::nullopt;
  return record_head_len + length;
}

net::awaitable<std::expected<void, SecureError>> RecordSource::read_more() {
  // Less than a record is left: it moves to the front, and the read fills the rest of the buffer.
  if (buffer_.empty()) buffer_.resize(read_ahead_bytes);
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  auto n = co_await stream_->read_some(std::span(buffer_).subspan(end_));
  if (!n) co_return std::unexpected(SecureError::io(std::move(n.error())));
  if (*n == 0)
    co_return std::unexpected(
        SecureError::io(wire::IoError{wire::IoErrorKind::ConnectionAborted, "stream ended early"}));
  end_ += *n;
  co_return std::expected<void, SecureError>{};
}

net::awaitable<std::expected<wire::ByteView, SecureError>> RecordSource::next_body() {
  for (bool waited = false;; waited = true) {
    auto whole = whole_record_at(start_);
    if (!whole) co_return std::unexpected(std::move(whole.error()));
    if (*whole) {
      if (!waited) {
        auto turn = async::next_turn();
        co_await std::move(turn);
      }
      const wire::ByteView body = wire::ByteView(buffer_).subspan(start_ + record_head_len, **whole - record_head_len);
      start_ += **whole;
      co_return body;
    }
    if (auto r = co_await read_more(); !r) co_return std::unexpected(std::move(r.error()));
  }
}

net::awaitable<std::expected<WholeRecords, SecureError>> RecordSource::take_whole(wire::Bytes room) {
  for (bool waited = false;; waited = true) {
    std::size_t cut = start_;
    for (;;) {
      auto whole = whole_record_at(cut);
      // An error waits until the records before it are taken.
      if (!whole && cut == start_) co_return std::unexpected(std::move(whole.error()));
      if (!whole || !*whole) break;
      cut += **whole;
    }
    if (cut > start_) {
      if (!waited) {
        auto turn = async::next_turn();
        co_await std::move(turn);
      }
      if (start_ > 0 || cut < handover_bytes) {
        const std::size_t length = cut - start_;
        room.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                    buffer_.begin() + static_cast<std::ptrdiff_t>(cut));
        start_ = cut;
        co_return WholeRecords{std::move(room), length};
      }
      // Records enough fill the front of the read buffer: it goes to the caller as it is, and the room takes the
      // bytes of the next record begun and the next reads. A bulk transfer then copies only those bytes.
      if (room.size() < read_ahead_bytes) room.resize(read_ahead_bytes);
      std::memcpy(room.data(), buffer_.data() + cut, end_ - cut);
      end_ -= cut;
      co_return WholeRecords{std::exchange(buffer_, std::move(room)), cut};
    }
    if (auto r = co_await read_more(); !r) co_return std::unexpected(std::move(r.error()));
  }
}

RecordOpener::RecordOpener(std::shared_ptr<SecureSession> session, std::uint64_t read_sequence, std::uint8_t channel)
    : session_(std::move(session)), read_sequence_(read_sequence), channel_(channel) {}

std::expected<wire::Bytes, SecureError> RecordOpener::open(wire::ByteView body) {
  auto record = session_->open_stream_record(body);
  if (!record) return std::unexpected(std::move(record.error()));
  if (record->channel != channel_ || record->sequence != read_sequence_) {
    return std::unexpected(SecureError::rejected());
  }
  ++read_sequence_;
  return std::move(record->payload);
}

RecordReader::RecordReader(RecordSource records, std::shared_ptr<SecureSession> session, std::uint64_t read_sequence,
                           std::uint8_t channel)
    : records_(std::move(records)), opener_(std::move(session), read_sequence, channel), channel_(channel) {}

net::awaitable<std::expected<wire::Bytes, SecureError>> RecordReader::read() {
  for (;;) {
    auto body = co_await records_.next_body();
    if (!body) co_return std::unexpected(std::move(body.error()));
    auto payload = opener_.open(*body);
    if (!payload) co_return std::unexpected(std::move(payload.error()));
    if (!payload->empty()) co_return std::move(*payload);
  }
}

RecordSealer::RecordSealer(std::shared_ptr<SecureSession> session, std::uint64_t sequence, std::uint8_t channel,
                           wire::Bytes room)
    : session_(std::move(session)), held_{std::move(room), sequence, sequence}, channel_(channel) {
  held_.bytes.clear();
}

std::expected<void, SecureError> RecordSealer::seal(wire::ByteView payload) {
  // Room for every record of the payload at once, and at least double the room held: growing by one record at a
  // time would copy everything held again for each record.
  const std::size_t records = (payload.size() + stream_record_max_payload - 1) / stream_record_max_payload;
  const std::size_t needed = held_.bytes.size() + payload.size() + records * sealed_stream_record_overhead;
  if (needed > held_.bytes.capacity()) held_.bytes.reserve(std::max(needed, 2 * held_.bytes.capacity()));
  for (std::size_t at = 0; at < payload.size(); at += stream_record_max_payload) {
    const wire::ByteView piece = payload.subspan(at, std::min(stream_record_max_payload, payload.size() - at));
    if (auto r = session_->append_stream_record(held_.bytes, channel_, held_.next_sequence, piece); !r) return r;
  }
  return {};
}

SealedRecords RecordSealer::take() {
  SealedRecords taken = std::move(held_);
  held_ = {{}, taken.next_sequence, taken.next_sequence};
  return taken;
}

RecordWriter::RecordWriter(std::shared_ptr<SharedStream> stream, std::shared_ptr<SecureSession> session,
                           std::uint64_t write_sequence, std::uint8_t channel)
    : stream_(std::move(stream)), session_(std::move(session)), write_sequence_(write_sequence), channel_(channel) {}

net::awaitable<std::expected<void, SecureError>> RecordWriter::write(wire::Bytes payload) {
  RecordSealer records = sealer();
  const auto sealed = records.seal(payload);
  auto written = put(records.take());
  if (auto r = co_await std::move(written); !r) co_return std::unexpected(std::move(r.error()));
  if (!sealed) co_return sealed;
  if (auto r = co_await stream_->flush(); !r) co_return std::unexpected(SecureError::io(std::move(r.error())));
  co_return std::expected<void, SecureError>{};
}

net::awaitable<std::expected<wire::Bytes, SecureError>> RecordWriter::write_sealed(SealedRecords records) {
  auto written = put(std::move(records));
  auto spent = co_await std::move(written);
  if (!spent) co_return spent;
  if (auto r = co_await stream_->flush(); !r) co_return std::unexpected(SecureError::io(std::move(r.error())));
  co_return spent;
}

net::awaitable<std::expected<wire::Bytes, SecureError>> RecordWriter::put(SealedRecords records) {
  if (records.first_sequence != write_sequence_) {
    wire::fail_fast("sealed records start at " + std::to_string(records.first_sequence) + ", the writer is at " +
                    std::to_string(write_sequence_));
  }
  write_sequence_ = records.next_sequence;
  // All the records go out in one write: each write of a link stream costs a send of its own.
  if (!records.bytes.empty()) {
    if (auto r = co_await stream_->write_all(records.bytes); !r) {
      co_return std::unexpected(SecureError::io(std::move(r.error())));
    }
  }
  co_return std::move(records.bytes);
}

}  // namespace varno::secure
