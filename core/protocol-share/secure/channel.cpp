#include "protocol-share/secure/channel.h"

#include "protocol-share/secure/channel_byte.h"

namespace varno::secure {

namespace net = boost::asio;

SecureChannel::SecureChannel(RecordSource records, std::shared_ptr<SecureSession> session,
                             std::uint64_t write_sequence, std::uint64_t read_sequence, std::uint8_t channel)
    : records_(std::move(records)),
      session_(std::move(session)),
      write_sequence_(write_sequence),
      read_sequence_(read_sequence),
      channel_(channel) {}

net::awaitable<std::expected<SecureChannel, SecureError>> SecureChannel::open(SecureConnection connection,
                                                                              std::uint8_t channel) {
  require_valid_channel_byte(channel);
  auto link_stream = co_await connection.link()->open_stream();
  if (!link_stream) co_return std::unexpected(SecureError::io(std::move(link_stream.error())));
  auto stream = std::make_shared<SharedStream>(std::move(*link_stream));
  SecureChannel opened(RecordSource(std::move(stream)), connection.session(), 0, 0, channel);
  auto announcement = opened.session_->seal_stream_record(channel, opened.write_sequence_, {});
  if (!announcement) co_return std::unexpected(std::move(announcement.error()));
  const auto& opened_stream = opened.records_.stream();
  if (auto r = co_await opened_stream->write_all(*announcement); !r) {
    co_return std::unexpected(SecureError::io(std::move(r.error())));
  }
  if (auto r = co_await opened_stream->flush(); !r) co_return std::unexpected(SecureError::io(std::move(r.error())));
  co_return std::move(opened);
}

net::awaitable<std::expected<SecureChannel, SecureError>> SecureChannel::accept(SecureConnection connection) {
  for (;;) {
    auto link_stream = co_await connection.link()->accept_stream();
    if (!link_stream) co_return std::unexpected(SecureError::io(std::move(link_stream.error())));
    auto stream = std::make_shared<SharedStream>(std::move(*link_stream));
    RecordSource records(std::move(stream));
    auto body = co_await records.next_body();
    if (!body) co_return std::unexpected(std::move(body.error()));
    auto first = connection.session()->open_stream_record(*body);
    if (!first) co_return std::unexpected(std::move(first.error()));
    if (first->sequence != 0) co_return std::unexpected(SecureError::rejected());
    // Dropping the holder here closes a stream that names no channel.
    if (!valid_channel_byte(first->channel)) continue;
    co_return SecureChannel(std::move(records), connection.session(), 0, 1, first->channel);
  }
}

std::pair<RecordReader, RecordWriter> SecureChannel::split() && {
  auto stream = records_.stream();
  return {RecordReader(std::move(records_), session_, read_sequence_, channel_),
          RecordWriter(std::move(stream), std::move(session_), write_sequence_, channel_)};
}

MessageReader SecureChannel::into_reader() && {
  return MessageReader(RecordReader(std::move(records_), std::move(session_), read_sequence_, channel_));
}

std::pair<RecordSource, RecordOpener> SecureChannel::into_sealed_reader() && {
  return {std::move(records_), RecordOpener(std::move(session_), read_sequence_, channel_)};
}

RecordWriter SecureChannel::into_writer() && {
  return RecordWriter(std::move(records_).into_stream(), std::move(session_), write_sequence_, channel_);
}

std::pair<MessageReader, RecordWriter> SecureChannel::into_halves() && {
  auto [reader, writer] = std::move(*this).split();
  return {MessageReader(std::move(reader)), std::move(writer)};
}

}  // namespace varno::secure
