#include "transport/web_socket_client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <vector>

#include "transport/web_socket_open.h"

namespace varno {

namespace net = boost::asio;
using tcp = net::ip::tcp;

net::awaitable<IoResult<std::shared_ptr<WebSocketClient>>> WebSocketClient::open(WebSocketUrl url, RelaySettings settings) {
  co_return co_await open(std::move(url), std::move(settings), co_await net::this_coro::executor);
}

net::awaitable<IoResult<std::shared_ptr<WebSocketClient>>> WebSocketClient::open(WebSocketUrl url, RelaySettings settings,
                                                                         net::any_io_executor executor) {
  tcp::resolver resolver(executor);
  auto [rec, results] = co_await resolver.async_resolve(url.host, std::to_string(url.port),
                                                       net::as_tuple(net::use_awaitable));
  if (rec) co_return std::unexpected(IoError{IoErrorKind::Other, rec.message()});
  std::vector<tcp::endpoint> endpoints;
  for (const auto& entry : results) {
    // A plain connection carries the ticket in the clear, so it may only stay on this machine.
    if (!url.tls && !entry.endpoint().address().is_loopback()) continue;
    endpoints.push_back(entry.endpoint());
  }
  if (endpoints.empty()) co_return std::unexpected(IoError{IoErrorKind::Other, "could not resolve to any address"});

  std::string host_header = url.host.find(':') == std::string::npos
                                ? url.host + ":" + std::to_string(url.port)
                                : "[" + url.host + "]:" + std::to_string(url.port);
  if (url.tls)
    co_return co_await web_socket::open_tls(std::move(endpoints), std::move(url), std::move(host_header),
                                            std::move(settings), executor);
  co_return co_await web_socket::open_plain(std::move(endpoints), std::move(url), std::move(host_header), executor);
}

}  // namespace varno
