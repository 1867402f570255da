#include "api/clipboard/clipboard_reader.h"

#include "protocol-share/control/clipboard_text.h"
#include "protocol-share/secure/channel_byte.h"

namespace varno::clipboard {

namespace net = boost::asio;

ClipboardReader::ClipboardReader(std::shared_ptr<session::SessionChannels> channels, session::ClipboardGate gate)
    : channels_(std::move(channels)), gate_(std::move(gate)) {}

net::awaitable<std::optional<std::string>> ClipboardReader::next_peer_text() {
  auto turn = turn_.lock();
  const auto held = co_await std::move(turn);
  if (!channel_) {
    auto accepting = channels_->accept(secure::clipboard_channel);
    auto accepted = co_await std::move(accepting);
    if (!accepted) co_return std::nullopt;
    channel_.emplace(std::move(*accepted).into_reader());
  }
  for (;;) {
    auto reading = channel_->read_message<share::v1::ClipboardText>(secure::clipboard_message_limit);
    auto message = co_await std::move(reading);
    if (!message) co_return std::nullopt;
    if (!message->text().empty() && gate_.is_open()) co_return std::move(*message->mutable_text());
  }
}

}  // namespace varno::clipboard
