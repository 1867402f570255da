#include "protocol-vnc/vnc_client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace varno::vnc {

namespace net = boost::asio;

namespace {
constexpr std::size_t read_chunk = 262'144;
}

VncClient::VncClient(std::shared_ptr<net::ip::tcp::socket> socket, InputBuffer buffered, std::uint16_t width,
                     std::uint16_t height, SharedScreenSize screen_size)
    : socket_(std::move(socket)), in_(std::move(buffered)), reader_(width, height, std::move(screen_size)) {
  boost::system::error_code ignored;
  socket_->non_blocking(true, ignored);
}

net::awaitable<VncResult<VncEvent>> VncClient::next_event() {
  for (;;) {
    auto event = buffered_event();
    if (!event) co_return std::unexpected(event.error());
    if (*event) co_return std::move(**event);
    if (auto ready = co_await wait_readable(); !ready) co_return std::unexpected(ready.error());
    if (auto read = read_available(); !read) co_return std::unexpected(read.error());
  }
}

net::awaitable<VncResult<void>> VncClient::wait_readable() {
  auto [ec] = co_await socket_->async_wait(net::ip::tcp::socket::wait_read, net::as_tuple(net::use_awaitable));
  if (ec) co_return vnc_fail(VncErrorKind::Io, ec.message());
  co_return VncResult<void>{};
}

VncResult<void> VncClient::read_available() {
  boost::system::error_code ec;
  const auto room = in_.prepare(read_chunk);
  const std::size_t n = socket_->read_some(net::buffer(room.data(), room.size()), ec);
  in_.commit(n);
  if (ec == net::error::would_block || ec == net::error::try_again) return {};
  if (ec == net::error::eof) return vnc_fail(VncErrorKind::Io, "server closed the connection");
  if (ec) return vnc_fail(VncErrorKind::Io, ec.message());
  return {};
}

}  // namespace varno::vnc
