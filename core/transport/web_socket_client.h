#pragma once
// A client WebSocket connection, plain (loopback only) or over TLS: the relay link's, and the signalling
// connection's. One read and one write may be in progress at a time, all on the executor of the coroutine
// that opened it.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <string>

#include "wire/io_error.h"
#include "transport/web_socket_url.h"
#include "wire/bytes.h"

namespace varno::transport {

struct RelaySettings {
  // How long connect waits for the relay's ready signal after sending the ticket.
  std::chrono::milliseconds ready_timeout{30'000};
  // Certificate authorities (PEM) trusted besides the system's store; tests trust their own CA through it.
  std::string extra_trust_anchors_pem;
};

class WebSocketClient {
 public:
  struct Message {
    bool binary = true;
    wire::ByteView bytes;  // valid until the next read
  };

  virtual ~WebSocketClient() = default;

  // Resolves the host, tries each address in turn and makes the WebSocket handshake; wss checks the server's
  // certificate against the system's store (and the extra anchors) and the URL's host. Failures are of the
  // other kind and carry the client's error text.
  [[nodiscard]] static boost::asio::awaitable<wire::IoResult<std::shared_ptr<WebSocketClient>>> open(
      WebSocketUrl url, RelaySettings settings);
  // The same, with the connection's I/O objects on io_executor while every operation, and so every step of it,
  // runs on the executor of the coroutine that starts it. A caller that keeps reads and writes on a strand over
  // io_executor spares the connection's many internal steps the strand's cost.
  [[nodiscard]] static boost::asio::awaitable<wire::IoResult<std::shared_ptr<WebSocketClient>>> open(
      WebSocketUrl url, RelaySettings settings, boost::asio::any_io_executor io_executor);

  // The next text or binary message; pings and close frames are answered by the client itself.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<Message>> read() = 0;
  // Sends one binary message.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<void>> write(wire::ByteView message) = 0;
  // Sends a Ping with an empty payload. Like write, never at the same time as another write.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<void>> ping() = 0;
  // Sends a Close frame without a status code and waits for the other side's answer or the end of the
  // connection. Like write, never at the same time as another write.
  [[nodiscard]] virtual boost::asio::awaitable<wire::IoResult<void>> send_close() = 0;
  // Closes the TCP connection at once, without a WebSocket close message.
  virtual void close() = 0;
};

}  // namespace varno::transport
