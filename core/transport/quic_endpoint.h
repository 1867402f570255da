#pragma once
// The direct media path: a QUIC endpoint on the media socket that accepts the viewer's connection (sharer) or
// connects to the sharer's candidate addresses (viewer), each connection becoming a media link.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>

#include "wire/io_error.h"
#include "transport/media_link.h"
#include "transport/quic_settings.h"
#include "transport/socket_address.h"
#include "transport/unique_fd.h"

namespace varno::transport {

namespace quic_detail {
class EndpointCore;
}

class QuicEndpoint {
 public:
  // Takes over the bound UDP socket: the endpoint drives QUIC on a duplicate of it and keeps the original for
  // udp_send_to. Both close when the endpoint and its last connection are gone.
  [[nodiscard]] static wire::IoResult<QuicEndpoint> create(boost::asio::any_io_executor executor, UniqueFd socket,
                                                           QuicSettings settings = {});
  QuicEndpoint(QuicEndpoint&&) noexcept = default;
  QuicEndpoint& operator=(QuicEndpoint&&) = delete;
  ~QuicEndpoint();

  [[nodiscard]] UdpAddress local_address() const;

  // Connects with the server name of the settings and waits for the handshake, at most the handshake time-out.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::unique_ptr<MediaLink>>> connect(UdpAddress peer);
  // The next incoming connection whose handshake completed. Handshakes run side by side, each within its own
  // time-out, and one that fails never holds up the others. Not connected once the endpoint is closed.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::unique_ptr<MediaLink>>> accept();
  // Sends the single byte 0x00 from the endpoint's port without waiting; QUIC on the other side discards it.
  [[nodiscard]] wire::IoResult<void> udp_send_to(const UdpAddress& address) const;

 private:
  QuicEndpoint(std::shared_ptr<quic_detail::EndpointCore> core, UniqueFd socket);

  std::shared_ptr<quic_detail::EndpointCore> core_;
  UniqueFd socket_;
};

}  // namespace varno::transport
