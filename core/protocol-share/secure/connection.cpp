#include "protocol-share/secure/connection.h"

#include "protocol-share/secure/channel_byte.h"

namespace varno::secure {
namespace {

namespace net = boost::asio;

// The parts come in by value, so the coroutine never depends on the caller's copy of the handle.
net::awaitable<std::expected<void, SecureError>> send_sealed(std::shared_ptr<transport::MediaLink> link,
                                                             std::expected<wire::Bytes, SecureError> record) {
  if (!record) co_return std::unexpected(std::move(record.error()));
  if (auto r = co_await link->send_datagram(*record); !r) {
    co_return std::unexpected(SecureError::io(std::move(r.error())));
  }
  co_return std::expected<void, SecureError>{};
}

net::awaitable<std::expected<MessageRecord, SecureError>> receive_sealed(std::shared_ptr<transport::MediaLink> link,
                                                                         std::shared_ptr<SecureSession> session) {
  for (;;) {
    auto datagram = co_await link->receive_datagram();
    if (!datagram) co_return std::unexpected(SecureError::io(std::move(datagram.error())));
    auto opened = session->open_datagram(*datagram);
    if (opened && valid_channel_byte(opened->channel)) co_return std::move(*opened);
  }
}

}  // namespace

std::size_t datagram_payload_limit(const transport::MediaLink& link) {
  const std::size_t size = link.max_datagram_size();
  return size < datagram_record_overhead ? 0 : size - datagram_record_overhead;
}

SecureConnection::SecureConnection(std::shared_ptr<transport::MediaLink> link, std::shared_ptr<SecureSession> session)
    : link_(std::move(link)), session_(std::move(session)) {}

net::awaitable<std::expected<void, SecureError>> SecureConnection::send_datagram(std::uint8_t channel,
                                                                                 wire::ByteView payload) const {
  require_valid_channel_byte(channel);
  // Sealed at once: the record is the only copy of the payload, and the caller's bytes are free on return.
  return send_sealed(link_, session_->seal_message_record(channel, payload));
}

net::awaitable<std::expected<MessageRecord, SecureError>> SecureConnection::receive_datagram() const {
  return receive_sealed(link_, session_);
}

}  // namespace varno::secure
