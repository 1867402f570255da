#include "api/clipboard/clipboard_switch.h"

#include <vector>

namespace varno::clipboard {

namespace net = boost::asio;

net::awaitable<std::expected<bool, secure::SecureError>> switch_following(
    session::ClipboardGate gate, std::shared_ptr<secure::SharedControlSender> control, bool on) {
  if (!gate.allowed() || !gate.possible()) co_return false;
  const bool open = gate.set_open(on);
  std::vector<share::v1::ControlMessage> messages(1);
  messages.front().mutable_clipboard_changed()->set_enabled(open);
  auto sending = control->send(std::move(messages));
  if (auto sent = co_await std::move(sending); !sent) co_return std::unexpected(sent.error());
  co_return open;
}

}  // namespace varno::clipboard
