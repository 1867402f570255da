#include "media/shared_control_sender.h"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "protocol-share/secure/senders.h"

namespace varno {
namespace net = boost::asio;

SharedControlSender::SharedControlSender(RecordWriter writer) : writer_(std::move(writer)) {}

bool SharedControlSender::try_lock() {
  std::lock_guard guard(lock_);
  if (held_) return false;
  held_ = true;
  return true;
}

void SharedControlSender::unlock() {
  {
    std::lock_guard guard(lock_);
    held_ = false;
  }
  released_.notify_one();
}

net::awaitable<std::expected<void, SecureError>> SharedControlSender::send(
    std::vector<share::v1::ControlMessage> messages) {
  while (!try_lock()) {
    auto released = released_.wait();
    if (!co_await std::move(released)) throw boost::system::system_error(net::error::operation_aborted);
  }
  // Released on every way out, a cancellation included.
  struct Unlock {
    SharedControlSender& sender;
    ~Unlock() { sender.unlock(); }
  } unlock{*this};
  for (const auto& message : messages)
    if (auto sent = co_await ControlSender::send(writer_, message); !sent) co_return sent;
  co_return std::expected<void, SecureError>{};
}

}  // namespace varno
