#include "session/signalling/peer_message_transport.h"

namespace varno::session::inline signalling {

namespace net = boost::asio;

namespace {

wire::IoError carrying(const SessionError& error) { return wire::IoError{wire::IoErrorKind::Other, error.text()}; }

}  // namespace

net::awaitable<wire::IoResult<void>> PeerMessageTransport::send(wire::Bytes message) {
  v1::PeerMessage peer;
  peer.set_join_id(join_id_);
  peer.set_data(message.data(), message.size());
  if (auto sent = connection_.send(std::move(peer)); !sent) co_return std::unexpected(carrying(sent.error()));
  co_return wire::IoResult<void>{};
}

net::awaitable<wire::IoResult<wire::Bytes>> PeerMessageTransport::receive() {
  for (;;) {
    auto envelope = co_await connection_.receive();
    if (!envelope) co_return std::unexpected(carrying(envelope.error()));
    if (envelope->has_peer_left()) {
      if (envelope->peer_left().join_id() != join_id_) continue;
      co_return std::unexpected(carrying(SessionError::peer_left()));
    }
    if (!envelope->has_peer_message() || envelope->peer_message().join_id() != join_id_) continue;
    const auto data = wire::as_bytes(envelope->peer_message().data());
    co_return wire::Bytes(data.begin(), data.end());
  }
}

}  // namespace varno::session::signalling
