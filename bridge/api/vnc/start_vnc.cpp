#include "api/vnc/start_vnc.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "protocol-vnc/rfb_connect.h"
#include "transport/local_connect.h"
#include "wire/trim.h"

namespace varno::vnc {

namespace net = boost::asio;
using namespace net::experimental::awaitable_operators;
using transport::LocalConnectError;

namespace {

VncFailure failure_of(const LocalConnectError& e) {
  switch (e.kind) {
    case LocalConnectError::Kind::NotLocal:
      return e.scope == transport::AddressScope::unusable ? VncFailure::blockedNotAHost : VncFailure::blockedPublic;
    case LocalConnectError::Kind::Resolve:
      return VncFailure::nameNotFound;
    case LocalConnectError::Kind::Connect:
      return VncFailure::couldNotConnect;
  }
  return VncFailure::couldNotConnect;
}

net::awaitable<bool> cancelled() {
  co_return (co_await net::this_coro::cancellation_state).cancelled() != net::cancellation_type::none;
}

}  // namespace

net::awaitable<std::expected<std::shared_ptr<VncHandle>, VncFailure>> start_vnc(VncTarget target,
                                                                                VncServices services) {
  // Cancellation is looked at between the steps rather than thrown from them.
  co_await net::this_coro::throw_if_cancelled(false);
  const auto executor = co_await net::this_coro::executor;
  net::steady_timer limit(executor);

  limit.expires_after(services.connect_limit);
  auto connected = co_await (transport::connect_local_only(std::string(trim_unicode_space(target.address)), target.port) ||
                             limit.async_wait(net::as_tuple(net::use_awaitable)));
  if (co_await cancelled()) co_return std::unexpected(VncFailure::cancelled);
  if (connected.index() == 1) co_return std::unexpected(VncFailure::couldNotConnect);
  auto& stream = std::get<0>(connected);
  if (!stream) co_return std::unexpected(failure_of(stream.error()));

  Credentials credentials{target.user.value_or(""), target.password.value_or("")};
  limit.expires_after(services.handshake_limit);
  auto socket = std::make_shared<net::ip::tcp::socket>(std::move(*stream));
  auto handshake = co_await (rfb_connect(socket, std::move(credentials), services.random) ||
                             limit.async_wait(net::as_tuple(net::use_awaitable)));
  if (co_await cancelled()) co_return std::unexpected(VncFailure::cancelled);
  if (handshake.index() == 1) co_return std::unexpected(VncFailure::network);
  auto& rfb = std::get<0>(handshake);
  if (!rfb) co_return std::unexpected(failure_of(rfb.error()));

  video::PictureStore& pictures = services.pictures ? *services.pictures : video::pictures();
  std::unique_ptr<VncClipboard> clipboard;
  if (services.clipboard && !target.mac) clipboard = std::make_unique<VncClipboard>(services.clipboard);
  auto shared = std::make_shared<VncShared>(pictures, rfb->screen_size->load(), std::move(clipboard));
  pictures.clear_pictures();
  pictures.set_picture_size_on_screen(0, 0);

  auto queue = std::make_shared<OutgoingQueue>(OutgoingQueue::unbounded);
  OutgoingSender sender(queue);
  async::TaskGroup tasks(executor);
  start_session_tasks(tasks, std::move(rfb->client), rfb->screen_size, std::move(queue), sender, shared,
                      services.timings);
  co_return std::make_shared<VncHandle>(std::move(sender), std::move(shared), std::move(rfb->name), target.mac,
                                        std::move(tasks));
}

}  // namespace varno::vnc
