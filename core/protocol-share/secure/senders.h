#pragma once
// The senders of whole messages on a channel's write half: each call writes one length-delimited message, which
// a long message spreads over several records.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>

#include "protocol-share/secure/record_stream.h"
#include "protocol-share/secure/secure_error.h"
#include "varno/share/v1/control.pb.h"
#include "wire/bytes.h"

namespace varno::secure {

struct ControlSender {
  // The message is encoded before this returns; the writer must outlive the wait.
  [[nodiscard]] static boost::asio::awaitable<std::expected<void, SecureError>> send(
      RecordWriter& writer, const share::v1::ControlMessage& message);
};

struct FileSender {
  // One FileChunk of file `file` of the batch `offer`; the data is copied before this returns and the caller
  // keeps it within the chunk limit. The writer must outlive the wait.
  [[nodiscard]] static boost::asio::awaitable<std::expected<void, SecureError>> send_chunk(RecordWriter& writer,
                                                                                           std::uint32_t offer,
                                                                                           std::uint32_t file,
                                                                                           wire::ByteView data);
  // The same FileChunk sealed into the sealer's records, to be written later with RecordWriter::write_sealed;
  // the work of send_chunk without the stream, for a blocking job.
  [[nodiscard]] static std::expected<void, SecureError> seal_chunk(RecordSealer& sealer, std::uint32_t offer,
                                                                   std::uint32_t file, wire::ByteView data);
};

}  // namespace varno::secure
