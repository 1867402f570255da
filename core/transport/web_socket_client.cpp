#include "transport/web_socket_client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <type_traits>
#include <vector>

#include "transport/relay_frame.h"

namespace varno::transport {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// The largest message the link takes in: a data frame of the most that the link ever holds for its streams.
constexpr std::size_t max_message = relay_frame_header_size + 8 * 1024 * 1024;

wire::IoError client_error(const boost::system::error_code& ec) {
  return wire::IoError{wire::IoErrorKind::Other, ec.message()};
}

template <class Next>
class WebSocketRelay final : public WebSocketClient {
 public:
  template <class... Args>
  explicit WebSocketRelay(std::shared_ptr<ssl::context> tls, Args&&... args)
      : tls_(std::move(tls)), ws_(std::forward<Args>(args)...) {}

  websocket::stream<Next>& ws() { return ws_; }

  net::awaitable<wire::IoResult<Message>> read() override {
    buffer_.consume(buffer_.size());
    auto [ec, n] = co_await ws_.async_read(buffer_, net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    const auto data = buffer_.cdata();
    co_return Message{ws_.got_binary(), wire::ByteView(static_cast<const std::uint8_t*>(data.data()), data.size())};
  }

  net::awaitable<wire::IoResult<void>> write(wire::ByteView message) override {
    auto [ec, n] = co_await ws_.async_write(net::buffer(message.data(), message.size()),
                                            net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    co_return wire::IoResult<void>{};
  }

  net::awaitable<wire::IoResult<void>> ping() override {
    auto [ec] = co_await ws_.async_ping({}, net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    co_return wire::IoResult<void>{};
  }

  net::awaitable<wire::IoResult<void>> send_close() override {
    auto [ec] = co_await ws_.async_close(websocket::close_code::none, net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(client_error(ec));
    co_return wire::IoResult<void>{};
  }

  void close() override {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  std::shared_ptr<ssl::context> tls_;  // outlives the stream that refers to it
  websocket::stream<Next> ws_;
  beast::flat_buffer buffer_;
};

using PlainRelay = WebSocketRelay<beast::tcp_stream>;
using TlsRelay = WebSocketRelay<ssl::stream<beast::tcp_stream>>;

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  (void)net::ip::make_address(host, ec);
  return !ec;
}

wire::IoResult<std::shared_ptr<ssl::context>> make_tls_context(const RelaySettings& settings) {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  boost::system::error_code ec;
  ctx->set_default_verify_paths(ec);
  if (ec) return std::unexpected(client_error(ec));
  if (!settings.extra_trust_anchors_pem.empty()) {
    ctx->add_certificate_authority(net::buffer(settings.extra_trust_anchors_pem), ec);
    if (ec) return std::unexpected(client_error(ec));
  }
  ctx->set_verify_mode(ssl::verify_peer);
  return ctx;
}

// Names the expected host to the server (SNI) and has the handshake check the certificate against it: a DNS
// name for a host name, an IP address entry for an address literal.
bool expect_host(SSL* ssl, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (is_ip_literal(host)) return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0) == 1;
}

// Connects to the first address that answers, then makes the TLS (for wss) and WebSocket handshakes.
template <class Relay>
net::awaitable<wire::IoResult<void>> handshake(Relay& relay, const std::vector<tcp::endpoint>& endpoints,
                                               const WebSocketUrl& url, const std::string& host_header) {
  auto& ws = relay.ws();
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
  if constexpr (std::is_same_v<Relay, TlsRelay>) {
    if (!expect_host(ws.next_layer().native_handle(), url.host))
      co_return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "relay host name is not usable for TLS"});
    if (auto [ec] = co_await ws.next_layer().async_handshake(ssl::stream_base::client,
                                                             net::as_tuple(net::use_awaitable));
        ec)
      co_return std::unexpected(client_error(ec));
  }
  if (auto [ec] = co_await ws.async_handshake(host_header, url.target, net::as_tuple(net::use_awaitable)); ec)
    co_return std::unexpected(client_error(ec));
  co_return wire::IoResult<void>{};
}

}  // namespace

net::awaitable<wire::IoResult<std::shared_ptr<WebSocketClient>>> WebSocketClient::open(WebSocketUrl url,
                                                                                       RelaySettings settings) {
  co_return co_await open(std::move(url), std::move(settings), co_await net::this_coro::executor);
}

net::awaitable<wire::IoResult<std::shared_ptr<WebSocketClient>>> WebSocketClient::open(WebSocketUrl url,
                                                                                       RelaySettings settings,
                                                                                       net::any_io_executor executor) {
  tcp::resolver resolver(executor);
  auto [rec, results] = co_await resolver.async_resolve(url.host, std::to_string(url.port),
                                                       net::as_tuple(net::use_awaitable));
  if (rec) co_return std::unexpected(client_error(rec));
  std::vector<tcp::endpoint> endpoints;
  for (const auto& entry : results) {
    // A plain connection carries the ticket in the clear, so it may only stay on this machine.
    if (!url.tls && !entry.endpoint().address().is_loopback()) continue;
    endpoints.push_back(entry.endpoint());
  }
  if (endpoints.empty())
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::Other, "could not resolve to any address"});

  const std::string host_header = url.host.find(':') == std::string::npos
                                      ? url.host + ":" + std::to_string(url.port)
                                      : "[" + url.host + "]:" + std::to_string(url.port);
  if (url.tls) {
    auto ctx = make_tls_context(settings);
    if (!ctx) co_return std::unexpected(ctx.error());
    auto relay = std::make_shared<TlsRelay>(*ctx, executor, **ctx);
    if (auto r = co_await handshake(*relay, endpoints, url, host_header); !r) co_return std::unexpected(r.error());
    co_return relay;
  }
  auto relay = std::make_shared<PlainRelay>(nullptr, executor);
  if (auto r = co_await handshake(*relay, endpoints, url, host_header); !r) co_return std::unexpected(r.error());
  co_return relay;
}

}  // namespace varno::transport
