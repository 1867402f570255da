#include "transport/web_socket_open.h"
#include "transport/web_socket_stream.h"

namespace varno::web_socket {

namespace {

// A plain stream refers to nothing that it must keep.
struct Nothing {};
using PlainStream = Stream<beast::tcp_stream, Nothing>;

}  // namespace

net::awaitable<IoResult<std::shared_ptr<WebSocketClient>>> open_plain(std::vector<tcp::endpoint> endpoints,
                                                                      WebSocketUrl url, std::string host_header,
                                                                      net::any_io_executor executor) {
  auto stream = std::make_shared<PlainStream>(nullptr, executor);
  if (auto r = co_await connect(stream->ws(), std::move(endpoints)); !r) co_return std::unexpected(r.error());
  if (auto r = co_await upgrade(stream->ws(), std::move(host_header), std::move(url.target)); !r)
    co_return std::unexpected(r.error());
  co_return stream;
}

}  // namespace varno::web_socket
