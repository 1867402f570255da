#pragma once
// The reading side of a VNC connection after the handshake: the server-message reader over the socket. Reading
// waits for the socket to become readable and then takes what has arrived without waiting, so a wait that loses a
// race to something else takes no bytes with it.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <optional>

#include "protocol-vnc/input_buffer.h"
#include "protocol-vnc/server_reader.h"
#include "protocol-vnc/vnc_error.h"

namespace varno::vnc {

class VncClient {
 public:
  // `buffered` holds what arrived after ServerInit with the handshake's last read; the framebuffer starts at
  // the ServerInit size.
  VncClient(std::shared_ptr<boost::asio::ip::tcp::socket> socket, InputBuffer buffered, std::uint16_t width,
            std::uint16_t height, SharedScreenSize screen_size);

  // The next event, reading from the connection as needed.
  [[nodiscard]] boost::asio::awaitable<VncResult<VncEvent>> next_event();

  // One event from the bytes that have arrived, or nothing when more are needed.
  [[nodiscard]] VncResult<std::optional<VncEvent>> buffered_event() { return reader_.next(in_); }
  // Completes when the connection has bytes or has closed; reads nothing.
  [[nodiscard]] boost::asio::awaitable<VncResult<void>> wait_readable();
  // Takes what has arrived, without waiting; a closed connection is an io error.
  [[nodiscard]] VncResult<void> read_available();

  [[nodiscard]] const ServerReader& reader() const noexcept { return reader_; }
  [[nodiscard]] const std::shared_ptr<boost::asio::ip::tcp::socket>& socket() const noexcept { return socket_; }

 private:
  std::shared_ptr<boost::asio::ip::tcp::socket> socket_;
  InputBuffer in_;
  ServerReader reader_;
};

}  // namespace varno::vnc
