#pragma once
// Opening a WebSocket client over a plain TCP stream or over TLS, once the host's addresses are known; each in
// a file of its own, as the templates behind them are heavy.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>
#include <vector>

#include "transport/web_socket_client.h"

namespace varno::web_socket {

// Connects to the first of `endpoints` that answers and makes the WebSocket handshake with `host_header`.
[[nodiscard]] boost::asio::awaitable<IoResult<std::shared_ptr<WebSocketClient>>> open_plain(
    std::vector<boost::asio::ip::tcp::endpoint> endpoints, WebSocketUrl url, std::string host_header,
    boost::asio::any_io_executor executor);

// The same with a TLS handshake between, which checks the server's certificate against the system's store, the
// settings' extra anchors and the URL's host.
[[nodiscard]] boost::asio::awaitable<IoResult<std::shared_ptr<WebSocketClient>>> open_tls(
    std::vector<boost::asio::ip::tcp::endpoint> endpoints, WebSocketUrl url, std::string host_header,
    RelaySettings settings, boost::asio::any_io_executor executor);

}  // namespace varno::web_socket
