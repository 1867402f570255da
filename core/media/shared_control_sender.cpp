#include "media/shared_control_sender.h"

#include <boost/asio/use_awaitable.hpp>

#include "protocol-share/secure/senders.h"

namespace varno {
namespace net = boost::asio;

SharedControlSender::SharedControlSender(net::any_io_executor executor, RecordWriter writer)
    : lock_(executor, 1), writer_(std::move(writer)) {}

net::awaitable<std::expected<void, SecureError>> SharedControlSender::send(
    std::vector<share::v1::ControlMessage> messages) {
  co_await lock_.async_send(boost::system::error_code{}, net::use_awaitable);
  // Released on every way out, a cancellation included.
  struct Unlock {
    decltype(lock_)& lock;
    ~Unlock() { (void)lock.try_receive([](boost::system::error_code) {}); }
  } unlock{lock_};
  for (const auto& message : messages)
    if (auto sent = co_await ControlSender::send(writer_, message); !sent) co_return sent;
  co_return std::expected<void, SecureError>{};
}

}  // namespace varno
