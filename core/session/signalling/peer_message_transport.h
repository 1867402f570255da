#pragma once
// The peer link of one join while pairing: the raw pairing and handshake messages travel unsealed in
// PeerMessage bodies through the signalling server.
#include <string>

#include "session/signalling/pairing_transport.h"
#include "session/signalling/signal_connection.h"

namespace varno::session::inline signalling {

class PeerMessageTransport final : public PairingTransport {
 public:
  // `connection` must outlive the transport.
  PeerMessageTransport(std::string join_id, SignalConnection& connection)
      : join_id_(std::move(join_id)), connection_(connection) {}

  // A numbered PeerMessage with this join's id. A closed connection fails with an error carrying Disconnected.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<void>> send(wire::Bytes message) override;
  // The data of the next PeerMessage of this join; every other server message is dropped, PeerMessage and
  // PeerLeft of other joins included. This join's PeerLeft and the connection's failures become errors carrying
  // that SessionError's text.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<wire::Bytes>> receive() override;

 private:
  std::string join_id_;
  SignalConnection& connection_;
};

}  // namespace varno::session::signalling
