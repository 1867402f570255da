#include "protocol-share/secure/shared_control_sender.h"

#include "protocol-share/secure/senders.h"

namespace varno::secure {
namespace net = boost::asio;

SharedControlSender::SharedControlSender(RecordWriter writer) : writer_(std::move(writer)) {}

net::awaitable<std::expected<void, SecureError>> SharedControlSender::send(
    std::vector<share::v1::ControlMessage> messages) {
  // Released on every way out, a cancellation included.
  auto locking = lock_.lock();
  const auto held = co_await std::move(locking);
  for (const auto& message : messages)
    if (auto sent = co_await ControlSender::send(writer_, message); !sent) co_return sent;
  co_return std::expected<void, SecureError>{};
}

}  // namespace varno::secure
