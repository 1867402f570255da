#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "transport/web_socket_open.h"
#include "transport/web_socket_stream.h"

namespace varno::web_socket {

namespace ssl = net::ssl;

namespace {

using TlsStream = Stream<ssl::stream<beast::tcp_stream>, ssl::context>;

bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  (void)net::ip::make_address(host, ec);
  return !ec;
}

IoResult<std::shared_ptr<ssl::context>> make_tls_context(const RelaySettings& settings) {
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

}  // namespace

net::awaitable<IoResult<std::shared_ptr<WebSocketClient>>> open_tls(std::vector<tcp::endpoint> endpoints,
                                                                    WebSocketUrl url, std::string host_header,
                                                                    RelaySettings settings,
                                                                    net::any_io_executor executor) {
  auto ctx = make_tls_context(settings);
  if (!ctx) co_return std::unexpected(ctx.error());
  auto stream = std::make_shared<TlsStream>(*ctx, executor, **ctx);
  auto& ws = stream->ws();
  if (auto r = co_await connect(ws, std::move(endpoints)); !r) co_return std::unexpected(r.error());
  if (!expect_host(ws.next_layer().native_handle(), url.host))
    co_return std::unexpected(IoError{IoErrorKind::Other, "relay host name is not usable for TLS"});
  if (auto [ec] = co_await ws.next_layer().async_handshake(ssl::stream_base::client, net::as_tuple(net::use_awaitable));
      ec)
    co_return std::unexpected(client_error(ec));
  if (auto r = co_await upgrade(ws, std::move(host_header), std::move(url.target)); !r)
    co_return std::unexpected(r.error());
  co_return stream;
}

}  // namespace varno::web_socket
