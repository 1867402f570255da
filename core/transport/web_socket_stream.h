#pragma once
// The WebSocket client over one kind of stream, and its opening handshake. Each kind is instantiated in a file
// of its own (web_socket_plain.cpp, web_socket_tls.cpp): Beast's WebSocket templates for one kind of stream take
// a minute to compile, and two files compile side by side.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <memory>
#include <string>
#include <vector>

#include "transport/relay_frame.h"
#include "transport/web_socket_client.h"

namespace varno::web_socket {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// The largest message the link takes in: a data frame of the most that the link ever holds for its streams.
inline constexpr std::size_t max_message = relay_frame_header_size + 8 * 1024 * 1024;

inline IoError client_error(const boost::system::error_code& ec) { return IoError{IoErrorKind::Other, ec.message()}; }

// `Keep` is whatever the stream refers to and must outlive it (the TLS context).
template <class Next, class Keep>
class Stream final : public WebSocketClient {
 public:
  template <class... Args>
  explicit Stream(std::shared_ptr<Keep> keep, Args&&... args)
      : keep_(std::move(keep)), ws_(std::forward<Args>(args)...) {}

  websocket::stream<Next>& ws() { return ws_; }

  net::awaitable<IoResult<Message>> read() override {
    buffer_.consume(buffer_.size());
    auto [ec, n] = co_await ws_.async_read(buffer_, net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    const auto data = buffer_.cdata();
    co_return Message{ws_.got_binary(), ByteView(static_cast<const std::uint8_t*>(data.data()), data.size())};
  }

  net::awaitable<IoResult<void>> write(ByteView message) override {
    auto [ec, n] = co_await ws_.async_write(net::buffer(message.data(), message.size()),
                                            net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    co_return IoResult<void>{};
  }

  net::awaitable<IoResult<void>> ping() override {
    auto [ec] = co_await ws_.async_ping({}, net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    co_return IoResult<void>{};
  }

  net::awaitable<IoResult<void>> send_close() override {
    auto [ec] = co_await ws_.async_close(websocket::close_code::none, net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    co_return IoResult<void>{};
  }

  void close() override {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  std::shared_ptr<Keep> keep_;
  websocket::stream<Next> ws_;
  beast::flat_buffer buffer_;
};

// Sets the stream's options and connects it to the first address that answers.
template <class Next>
net::awaitable<IoResult<void>> connect(websocket::stream<Next>& ws, std::vector<tcp::endpoint> endpoints) {
  ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  ws.binary(true);
  ws.auto_fragment(false);
  ws.read_message_max(max_message);
  // A client masks what it sends through this buffer; one that holds a whole data frame sends each frame
  // with one call.
  ws.write_buffer_bytes(32 * 1024);
  auto& tcp_layer = beast::get_lowest_layer(ws);
  if (auto [ec, ep] = co_await tcp_layer.async_connect(endpoints, net::as_tuple(net::use_awaitable)); ec)
    co_return std::unexpected(client_error(ec));
  boost::system::error_code ignored;
  tcp_layer.socket().set_option(tcp::no_delay(true), ignored);
  co_return IoResult<void>{};
}

template <class Next>
net::awaitable<IoResult<void>> upgrade(websocket::stream<Next>& ws, std::string host_header, std::string target) {
  if (auto [ec] = co_await ws.async_handshake(host_header, target, net::as_tuple(net::use_awaitable)); ec)
    co_return std::unexpected(client_error(ec));
  co_return IoResult<void>{};
}

}  // namespace varno::web_socket
