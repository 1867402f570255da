#include "session/channels/session_channels.h"

#include "protocol-share/secure/channel_byte.h"
#include "async/queue.h"

namespace varno::session::inline channels {

namespace net = boost::asio;

using ChannelQueue = async::Queue<secure::SecureChannel>;

// Unbounded: announcing a channel never holds up the accept loop.
struct SessionChannels::Queues {
  ChannelQueue input;
  ChannelQueue refine_tiles;
  ChannelQueue clipboard;
  ChannelQueue files;

  // The queue of a byte that some task takes; none for the bytes nobody takes.
  ChannelQueue* of(std::uint8_t channel, PeerInput input) {
    switch (channel) {
      case secure::input_channel:
        return input == PeerInput::accepted ? &this->input : nullptr;
      case secure::refine_tile_channel:
        return &refine_tiles;
      case secure::clipboard_channel:
        return &clipboard;
      case secure::file_channel:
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
net::awaitable<void> accept_loop(secure::SecureConnection connection, std::shared_ptr<SessionChannels::Queues> queues,
                                 PeerInput input) {
  for (;;) {
    auto channel = co_await secure::SecureChannel::accept(connection);
    if (!channel) break;
    if (auto* queue = queues->of(channel->channel(), input)) (void)queue->try_push(std::move(*channel));
  }
  queues->close_all();
}

// One waiting caller's channel of the byte.
net::awaitable<std::expected<secure::SecureChannel, secure::SecureError>> accept_from(
    std::shared_ptr<SessionChannels::Queues> queues, PeerInput input, std::uint8_t channel) {
  ChannelQueue* queue = queues->of(channel, input);
  if (!queue) co_return std::unexpected(secure::SecureError::protocol("channel is never accepted"));
  // The queue hands each channel to one waiting caller, first come first served, so accepts of one byte take
  // the channels in the order they were opened.
  auto taken = queue->pop();
  auto next = co_await std::move(taken);
  // Nothing: the accept loop has ended or the set was dropped, and every queued channel was taken.
  if (!next)
    co_return std::unexpected(
        secure::SecureError::io(wire::IoError{wire::IoErrorKind::ConnectionAborted, "connection aborted"}));
  co_return std::move(*next);
}

}  // namespace

std::shared_ptr<SessionChannels> SessionChannels::start(net::any_io_executor executor,
                                                        secure::SecureConnection connection, PeerInput input) {
  auto queues = std::make_shared<Queues>();
  std::shared_ptr<SessionChannels> set(new SessionChannels(async::TaskGroup(std::move(executor)), queues, input));
  set->tasks_.spawn(accept_loop(std::move(connection), std::move(queues), input));
  return set;
}

SessionChannels::SessionChannels(async::TaskGroup tasks, std::shared_ptr<Queues> queues, PeerInput input)
    : tasks_(std::move(tasks)), queues_(std::move(queues)), input_(input) {}

SessionChannels::~SessionChannels() {
  // Channels still queued are dropped with the queues, which closes their streams.
  queues_->close_all();
  (void)queues_->input.take_all();
  (void)queues_->refine_tiles.take_all();
  (void)queues_->clipboard.take_all();
  (void)queues_->files.take_all();
}

net::awaitable<std::expected<secure::SecureChannel, secure::SecureError>> SessionChannels::accept(
    std::uint8_t channel) {
  // The wait keeps the queues, not the set, so it outlives a set dropped meanwhile and then sees the end.
  return accept_from(queues_, input_, channel);
}

}  // namespace varno::session::channels
