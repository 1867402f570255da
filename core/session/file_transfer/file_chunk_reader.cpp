#include "protocol-share/secure/channel.h"
#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/message_reader.h"
#include "session/file_transfer/file_task.h"

namespace varno::session::inline file_transfer {

namespace net = boost::asio;

net::awaitable<void> read_file_chunks(std::shared_ptr<SessionChannels> channels,
                                      std::shared_ptr<FileChunkInbox> inbox) {
  struct CloseAtEnd {
    ~CloseAtEnd() { inbox->close(); }
    FileChunkInbox* inbox;
  } close_at_end{inbox.get()};
  // Only the wait holds on, to the set's queues: holding the set would keep its accept loop and the media link
  // alive after the session let go of them.
  auto accepting = channels->accept(file_channel);
  channels.reset();
  auto channel = co_await std::move(accepting);
  if (!channel) co_return;
  MessageReader reader = std::move(*channel).into_reader();
  for (;;) {
    auto chunk = co_await reader.read_message<share::v1::FileChunk>(file_chunk_message_limit);
    if (!chunk) co_return;
    auto pushed = inbox->push(std::move(*chunk));
    if (!co_await std::move(pushed)) co_return;
  }
}

}  // namespace varno::session::file_transfer
