#include "protocol-share/secure/senders.h"

#include "protocol-share/control/codec.h"
#include "protocol-share/control/file_messages.h"

namespace varno::secure {

namespace net = boost::asio;

net::awaitable<std::expected<void, SecureError>> ControlSender::send(RecordWriter& writer,
                                                                     const share::v1::ControlMessage& message) {
  return writer.write(share::encode_length_delimited(message));
}

net::awaitable<std::expected<void, SecureError>> FileSender::send_chunk(RecordWriter& writer, std::uint32_t offer,
                                                                        std::uint32_t file, wire::ByteView data) {
  return writer.write(share::encode_length_delimited(share::make_file_chunk(offer, file, data)));
}

std::expected<void, SecureError> FileSender::seal_chunk(RecordSealer& sealer, std::uint32_t offer, std::uint32_t file,
                                                        wire::ByteView data) {
  return sealer.seal(share::encode_length_delimited(share::make_file_chunk(offer, file, data)));
}

}  // namespace varno::secure
