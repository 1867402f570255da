#include "protocol-share/secure/record_stream.h"

#include <algorithm>

namespace varno {

namespace net = boost::asio;

net::awaitable<std::expected<StreamRecord, SecureError>> read_stream_record(std::shared_ptr<SharedStream> stream,
                                                                            std::shared_ptr<SecureSession> session) {
  std::uint8_t head[2];
  if (auto r = co_await stream->read_exact(head); !r) co_return std::unexpected(SecureError::io(std::move(r.error())));
  const std::size_t length = read_be<std::uint16_t>(head);
  if (length > stream_record_max_len) co_return std::unexpected(SecureError::protocol("record is too large"));
  Bytes body(length);
  if (auto r = co_await stream->read_exact(body); !r) co_return std::unexpected(SecureError::io(std::move(r.error())));
  co_return session->open_stream_record(body);
}

RecordReader::RecordReader(std::shared_ptr<SharedStream> stream, std::shared_ptr<SecureSession> session,
                           std::uint64_t read_sequence, std::uint8_t channel)
    : stream_(std::move(stream)), session_(std::move(session)), read_sequence_(read_sequence), channel_(channel) {}

net::awaitable<std::expected<Bytes, SecureError>> RecordReader::read() {
  for (;;) {
    auto record = co_await read_stream_record(stream_, session_);
    if (!record) co_return std::unexpected(std::move(record.error()));
    if (record->channel != channel_ || record->sequence != read_sequence_) {
      co_return std::unexpected(SecureError::rejected());
    }
    ++read_sequence_;
    if (!record->payload.empty()) co_return std::move(record->payload);
  }
}

RecordWriter::RecordWriter(std::shared_ptr<SharedStream> stream, std::shared_ptr<SecureSession> session,
                           std::uint64_t write_sequence, std::uint8_t channel)
    : stream_(std::move(stream)), session_(std::move(session)), write_sequence_(write_sequence), channel_(channel) {}

net::awaitable<std::expected<void, SecureError>> RecordWriter::write(Bytes payload) {
  const ByteView all(payload);
  for (std::size_t at = 0; at < all.size(); at += stream_record_max_payload) {
    const ByteView piece = all.subspan(at, std::min(stream_record_max_payload, all.size() - at));
    auto record = session_->seal_stream_record(channel_, write_sequence_, piece);
    if (!record) co_return std::unexpected(std::move(record.error()));
    if (auto r = co_await stream_->write_all(*record); !r)
      co_return std::unexpected(SecureError::io(std::move(r.error())));
  }
  if (auto r = co_await stream_->flush(); !r) co_return std::unexpected(SecureError::io(std::move(r.error())));
  co_return std::expected<void, SecureError>{};
}

}  // namespace varno
