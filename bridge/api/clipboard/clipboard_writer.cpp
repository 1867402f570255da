#include "api/clipboard/clipboard_writer.h"

#include "protocol-share/control/clipboard_text.h"
#include "protocol-share/control/codec.h"
#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"

namespace varno::clipboard {

namespace net = boost::asio;

ClipboardWriter::ClipboardWriter(secure::SecureConnection connection, session::ClipboardGate gate)
    : connection_(std::move(connection)), gate_(std::move(gate)) {}

net::awaitable<api::ClipboardSendStatus> ClipboardWriter::send(std::string text) {
  if (!gate_.is_open()) co_return api::ClipboardSendStatus::notOpen;
  if (text.size() > share::clipboard_text_limit) co_return api::ClipboardSendStatus::tooLong;
  auto turn = turn_.lock();
  const auto held = co_await std::move(turn);
  if (!channel_) {
    auto opening = secure::SecureChannel::open(connection_, secure::clipboard_channel);
    auto opened = co_await std::move(opening);
    if (!opened) co_return api::ClipboardSendStatus::failed;
    channel_.emplace(std::move(*opened).into_writer());
  }
  share::v1::ClipboardText message;
  message.set_text(std::move(text));
  auto writing = channel_->write(share::encode_length_delimited(message));
  // A failed write leaves the writer in place: its stream is broken, and so are later writes.
  if (!co_await std::move(writing)) co_return api::ClipboardSendStatus::failed;
  co_return api::ClipboardSendStatus::sent;
}

}  // namespace varno::clipboard
