#include "transport/relay_stream.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "transport/relay_frame.h"

namespace varno {

namespace net = boost::asio;

namespace {

constexpr std::size_t pipe_capacity = 65536;

// Sends what the caller writes as data frames, and an end frame once the caller has shut its direction down
// or dropped the stream. Stops without an end frame when the link's writer is gone.
net::awaitable<void> outbound_pump(std::shared_ptr<BytePipe> pipe, std::shared_ptr<RelayFrameQueue> outgoing,
                                   std::uint32_t id) {
  for (;;) {
    Bytes frame = make_relay_frame(RelayFrameType::data, id);
    frame.resize(relay_frame_header_size + relay_max_data_payload);
    auto n = co_await pipe->read(std::span(frame).subspan(relay_frame_header_size));
    if (!n || *n == 0) {
      (void)co_await outgoing->async_send(boost::system::error_code{}, make_relay_frame(RelayFrameType::end, id),
                                          net::as_tuple(net::use_awaitable));
      break;
    }
    frame.resize(relay_frame_header_size + *n);
    auto [ec] = co_await outgoing->async_send(boost::system::error_code{}, std::move(frame),
                                              net::as_tuple(net::use_awaitable));
    if (ec) break;
  }
  pipe->close_reading();
}

// Writes the peer's payloads into the caller's pipe, waiting while it is full, and ends the caller's reading
// direction when the queue closes. When the caller has dropped the stream, it closes the queue so that the
// reader discards whatever else arrives for the stream.
net::awaitable<void> inbound_pump(std::shared_ptr<BytePipe> pipe, std::shared_ptr<RelayInboundQueue> inbound,
                                  std::shared_ptr<InboundBudget> budget) {
  for (;;) {
    auto payload = co_await inbound->pop();
    if (!payload) {
      pipe->shut_down_writing();
      co_return;
    }
    auto written = co_await pipe->write_all(*payload);
    budget->give_back(static_cast<std::uint32_t>(payload->size()));
    if (!written) {
      inbound->close();
      for (const auto& rest : inbound->take_all()) budget->give_back(static_cast<std::uint32_t>(rest.size()));
      co_return;
    }
  }
}

IoError stream_closed() { return IoError{IoErrorKind::connection_aborted, "relay stream is closed"}; }

}  // namespace

RelayStream::RelayStream(std::shared_ptr<BytePipe> from_peer, std::shared_ptr<BytePipe> to_peer)
    : from_peer_(std::move(from_peer)), to_peer_(std::move(to_peer)) {}

RelayStream::~RelayStream() {
  to_peer_->shut_down_writing();
  from_peer_->close_reading();
}

net::awaitable<IoResult<std::size_t>> RelayStream::read(std::span<std::uint8_t> buffer) {
  auto n = co_await from_peer_->read(buffer);
  if (!n) co_return std::unexpected(IoError{IoErrorKind::other, n.error().message()});
  co_return *n;
}

net::awaitable<IoResult<std::size_t>> RelayStream::write(ByteView bytes) {
  auto n = co_await to_peer_->write(bytes);
  if (!n) co_return std::unexpected(stream_closed());
  co_return *n;
}

net::awaitable<IoResult<void>> RelayStream::flush() { co_return IoResult<void>{}; }

net::awaitable<IoResult<void>> RelayStream::shutdown() {
  to_peer_->shut_down_writing();
  co_return IoResult<void>{};
}

std::unique_ptr<RelayStream> start_relay_stream(net::any_io_executor executor, std::uint32_t id,
                                                std::shared_ptr<RelayFrameQueue> outgoing,
                                                std::shared_ptr<RelayInboundQueue> inbound,
                                                std::shared_ptr<InboundBudget> budget) {
  auto to_peer = std::make_shared<BytePipe>(pipe_capacity);
  auto from_peer = std::make_shared<BytePipe>(pipe_capacity);
  net::co_spawn(executor, outbound_pump(to_peer, std::move(outgoing), id), net::detached);
  net::co_spawn(executor, inbound_pump(from_peer, std::move(inbound), std::move(budget)), net::detached);
  return std::make_unique<RelayStream>(std::move(from_peer), std::move(to_peer));
}

}  // namespace varno
