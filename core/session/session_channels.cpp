#include "session/session_channels.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "protocol-share/secure/channel_byte.h"
#include "protocol-share/secure/message_reader.h"
#include "transport/async_queue.h"
#include "varno/share/v1/files.pb.h"

namespace varno::session {

namespace net = boost::asio;

using ChannelQueue = AsyncQueue<SecureChannel>;

// Unbounded: announcing a channel never holds up the accept loop.
struct SessionChannels::Queues {
  ChannelQueue input{ChannelQueue::unbounded};
  ChannelQueue refine_tiles{ChannelQueue::unbounded};
  ChannelQueue clipboard{ChannelQueue::unbounded};
  ChannelQueue files{ChannelQueue::unbounded};

  // The queue of a byte that some task takes; none for the bytes nobody takes.
  ChannelQueue* of(std::uint8_t channel, PeerInput input) {
    switch (channel) {
      case input_channel:
        return input == PeerInput::accepted ? &this->input : nullptr;
      case refine_tile_channel:
        return &refine_tiles;
      case clipboard_channel:
        return &clipboard;
      case file_channel:
        return &files;
      default:
        return nullptr;
    }
  }

  void close_all() {
    input.close();
    refine_tiles.close();
    clipboard.close();
    files.close();
  }
};

namespace {

// Runs until the link gives no more streams or a new stream's announcement is refused; that error ends the
// session's channel set and is not reported further. A channel nobody takes is dropped here, which closes it.
net::awaitable<void> accept_loop(SecureConnection connection, std::shared_ptr<SessionChannels::Queues> queues,
                                 PeerInput input) {
  for (;;) {
    auto channel = co_await SecureChannel::accept(connection);
    if (!channel) break;
    if (auto* queue = queues->of(channel->channel(), input)) (void)queue->try_push(*channel);
  }
  queues->close_all();
}

// One waiting caller's channel of the byte.
net::awaitable<std::expected<SecureChannel, SecureError>> accept_from(std::shared_ptr<SessionChannels::Queues> queues,
                                                                      PeerInput input, std::uint8_t channel) {
  ChannelQueue* queue = queues->of(channel, input);
  if (!queue) co_return std::unexpected(SecureError::protocol("channel is never accepted"));
  // The queue hands each channel to one waiting caller, first come first served, so accepts of one byte take
  // the channels in the order they were opened.
  auto next = co_await queue->pop();
  if (!next) co_return std::unexpected(SecureError::io(IoError{IoErrorKind::connection_aborted, "connection aborted"}));
  co_return std::move(*next);
}

net::awaitable<void> receive_file_chunks(std::shared_ptr<SessionChannels> channels, FileChunkQueue::Sender chunks) {
  // Only the wait holds on, to the queues: holding the set here would keep it, its accept loop and the media link
  // alive after the session and the file task let go of them, and the wait would never see its end.
  auto accepting = channels->accept(file_channel);
  channels.reset();
  auto channel = co_await std::move(accepting);
  if (!channel) co_return;
  MessageReader reader = std::move(*channel).into_reader();
  for (;;) {
    auto chunk = co_await reader.read_message<share::v1::FileChunk>(file_chunk_message_limit);
    if (!chunk) co_return;
    if (!co_await chunks.send(std::move(*chunk))) co_return;
  }
}

}  // namespace

std::shared_ptr<SessionChannels> SessionChannels::start(net::any_io_executor executor, SecureConnection connection,
                                                        PeerInput input) {
  auto queues = std::make_shared<Queues>();
  std::shared_ptr<SessionChannels> set(new SessionChannels(net::make_strand(executor), queues, input));
  // The loop's frame reaches the signal until the loop has finished, so the completion keeps it alive.
  net::co_spawn(set->strand_, accept_loop(std::move(connection), std::move(queues), input),
                net::bind_cancellation_slot(set->stop_loop_->slot(), [stop = set->stop_loop_](std::exception_ptr) {}));
  return set;
}

SessionChannels::SessionChannels(net::strand<net::any_io_executor> strand, std::shared_ptr<Queues> queues,
                                 PeerInput input)
    : strand_(std::move(strand)),
      queues_(std::move(queues)),
      stop_loop_(std::make_shared<net::cancellation_signal>()),
      input_(input) {}

SessionChannels::~SessionChannels() {
  // Channels still queued are dropped with the queues, which closes their streams.
  queues_->close_all();
  (void)queues_->input.take_all();
  (void)queues_->refine_tiles.take_all();
  (void)queues_->clipboard.take_all();
  (void)queues_->files.take_all();
  // The loop runs on the strand, the only place where its cancellation slot may be touched.
  net::post(strand_, [stop = stop_loop_] { stop->emit(net::cancellation_type::terminal); });
}

net::awaitable<std::expected<SecureChannel, SecureError>> SessionChannels::accept(std::uint8_t channel) {
  // The wait keeps the queues, not the set, so it outlives a set dropped meanwhile and then sees the end.
  return accept_from(queues_, input_, channel);
}

void start_file_channel_receiver(net::any_io_executor executor, std::shared_ptr<SessionChannels> channels,
                                 FileChunkQueue::Sender chunks) {
  net::co_spawn(executor, receive_file_chunks(std::move(channels), std::move(chunks)), net::detached);
}

}  // namespace varno::session
