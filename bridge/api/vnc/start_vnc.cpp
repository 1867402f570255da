#include "api/vnc/start_vnc.h"

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <optional>

#include "async/within.h"
#include "protocol-vnc/rfb_connect.h"
#include "transport/local_connect.h"
#include "wire/trim.h"

namespace varno::vnc {

namespace net = boost::asio;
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

// A step's outcome, or nothing when its limit passed or the start was cancelled, which the caller looks at next.
template <class T>
net::awaitable<std::optional<T>> step_within(std::chrono::steady_clock::duration limit, net::awaitable<T> step) {
  try {
    auto limited = async::within(limit, std::move(step));
    co_return co_await std::move(limited);
  } catch (const boost::system::system_error&) {
    co_return std::nullopt;
  }
}

}  // namespace

net::awaitable<std::expected<std::shared_ptr<VncHandle>, VncFailure>> start_vnc(VncTarget target,
                                                                                VncServices services) {
  // Cancellation is looked at between the steps rather than thrown from them.
  co_await net::this_coro::throw_if_cancelled(false);
  const auto executor = co_await net::this_coro::executor;

  auto connecting =
      step_within(services.connect_limit,
                  transport::connect_local_only(std::string(wire::trim_unicode_space(target.address)), target.port));
  auto connected = co_await std::move(connecting);
  if (co_await cancelled()) co_return std::unexpected(VncFailure::cancelled);
  if (!connected) co_return std::unexpected(VncFailure::couldNotConnect);
  auto& stream = *connected;
  if (!stream) co_return std::unexpected(failure_of(stream.error()));

  Credentials credentials{target.user.value_or(""), target.password.value_or("")};
  auto socket = std::make_shared<net::ip::tcp::socket>(std::move(*stream));
  auto shaking = step_within(services.handshake_limit, rfb_connect(socket, std::move(credentials), services.random));
  auto handshake = co_await std::move(shaking);
  if (co_await cancelled()) co_return std::unexpected(VncFailure::cancelled);
  if (!handshake) co_return std::unexpected(VncFailure::network);
  auto& rfb = *handshake;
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
