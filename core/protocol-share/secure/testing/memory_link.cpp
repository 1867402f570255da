#include "protocol-share/secure/testing/memory_link.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <array>

#include "async/queue.h"

namespace varno::test {
namespace {

namespace net = boost::asio;
using net::experimental::concurrent_channel;

constexpr std::size_t queue_len = 256;

// One direction of a stream: chunks of written bytes in order; an empty chunk ends the direction.
struct Pipe {
  explicit Pipe(net::any_io_executor executor) : chunks(executor, queue_len) {}
  concurrent_channel<void(boost::system::error_code, wire::Bytes)> chunks;
};

// Both directions of a stream, as the opener hands it to the peer.
struct PipePair {
  std::shared_ptr<Pipe> to_opener;
  std::shared_ptr<Pipe> to_acceptor;
};

class MemoryStream : public transport::LinkStream {
 public:
  MemoryStream(std::shared_ptr<Pipe> in, std::shared_ptr<Pipe> out) : in_(std::move(in)), out_(std::move(out)) {}
  ~MemoryStream() override {
    if (!shut_) (void)out_->chunks.try_send(boost::system::error_code{}, wire::Bytes{});
  }

  net::awaitable<wire::IoResult<std::size_t>> read(std::span<std::uint8_t> buffer) override {
    if (at_ == pending_.size() && !ended_) {
      auto [ec, chunk] = co_await in_->chunks.async_receive(net::as_tuple(net::use_awaitable));
      if (ec) co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionAborted, ec.message()});
      ended_ = chunk.empty();
      pending_ = std::move(chunk);
      at_ = 0;
    }
    if (ended_) co_return 0;
    const std::size_t n = std::min(buffer.size(), pending_.size() - at_);
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(at_), n, buffer.begin());
    at_ += n;
    co_return n;
  }

  net::awaitable<wire::IoResult<std::size_t>> write(wire::ByteView bytes) override {
    if (shut_) co_return std::unexpected(wire::IoError{wire::IoErrorKind::NotConnected, "stream was shut down"});
    if (bytes.empty()) co_return 0;
    auto [ec] = co_await out_->chunks.async_send(boost::system::error_code{}, wire::Bytes(bytes.begin(), bytes.end()),
                                                 net::as_tuple(net::use_awaitable));
    if (ec) co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionAborted, ec.message()});
    co_return bytes.size();
  }

  net::awaitable<wire::IoResult<void>> flush() override { co_return wire::IoResult<void>{}; }

  net::awaitable<wire::IoResult<void>> shutdown() override {
    if (!shut_) {
      shut_ = true;
      auto [ec] = co_await out_->chunks.async_send(boost::system::error_code{}, wire::Bytes{},
                                                   net::as_tuple(net::use_awaitable));
      if (ec) co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionAborted, ec.message()});
    }
    co_return wire::IoResult<void>{};
  }

 private:
  std::shared_ptr<Pipe> in_;
  std::shared_ptr<Pipe> out_;
  wire::Bytes pending_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool shut_ = false;
};

}  // namespace

// What each side receives: the streams the other side opened and the datagrams it sent. Datagram reads are
// stopped often (a video loop races each one with its timer), so datagrams wait in the kit's queue, where a
// stopped read takes nothing and leaves the queue as it was; a cancelled wait on Boost 1.81's channels can make
// the channel refuse the next message.
struct MemoryLinkWire {
  explicit MemoryLinkWire(net::any_io_executor executor)
      : executor(executor), streams{{{executor, queue_len}, {executor, queue_len}}} {}

  net::any_io_executor executor;
  std::array<concurrent_channel<void(boost::system::error_code, PipePair)>, 2> streams;
  std::array<async::Queue<wire::Bytes>, 2> datagrams{async::Queue<wire::Bytes>(queue_len),
                                                     async::Queue<wire::Bytes>(queue_len)};
};

std::pair<std::shared_ptr<MemoryLink>, std::shared_ptr<MemoryLink>> MemoryLink::make_pair(
    net::any_io_executor executor, std::size_t max_datagram_size) {
  auto wire = std::make_shared<MemoryLinkWire>(executor);
  return {std::make_shared<MemoryLink>(wire, 0, max_datagram_size),
          std::make_shared<MemoryLink>(wire, 1, max_datagram_size)};
}

MemoryLink::MemoryLink(std::shared_ptr<MemoryLinkWire> wire, int side, std::size_t max_datagram_size)
    : wire_(std::move(wire)), side_(side), max_datagram_size_(max_datagram_size) {}

void MemoryLink::close() {
  for (auto& queue : wire_->streams) queue.close();
  for (auto& queue : wire_->datagrams) queue.close();
}

net::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> MemoryLink::open_stream() {
  PipePair pipes{std::make_shared<Pipe>(wire_->executor), std::make_shared<Pipe>(wire_->executor)};
  std::unique_ptr<transport::LinkStream> own = std::make_unique<MemoryStream>(pipes.to_opener, pipes.to_acceptor);
  auto [ec] = co_await wire_->streams[1 - side_].async_send(boost::system::error_code{}, std::move(pipes),
                                                            net::as_tuple(net::use_awaitable));
  if (ec) co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionAborted, ec.message()});
  co_return std::move(own);
}

net::awaitable<wire::IoResult<std::unique_ptr<transport::LinkStream>>> MemoryLink::accept_stream() {
  auto [ec, pipes] = co_await wire_->streams[side_].async_receive(net::as_tuple(net::use_awaitable));
  if (ec) co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionAborted, ec.message()});
  co_return std::make_unique<MemoryStream>(pipes.to_acceptor, pipes.to_opener);
}

net::awaitable<wire::IoResult<void>> MemoryLink::send_datagram(wire::ByteView bytes) {
  if (bytes.size() > max_datagram_size_) {
    co_return std::unexpected(wire::IoError{wire::IoErrorKind::InvalidInput, "datagram is too large"});
  }
  (void)wire_->datagrams[1 - side_].try_push(wire::Bytes(bytes.begin(), bytes.end()));
  co_return wire::IoResult<void>{};
}

net::awaitable<wire::IoResult<wire::Bytes>> MemoryLink::receive_datagram() {
  auto next = wire_->datagrams[side_].pop();
  auto datagram = co_await std::move(next);
  if (!datagram) co_return std::unexpected(wire::IoError{wire::IoErrorKind::ConnectionAborted, "link closed"});
  co_return std::move(*datagram);
}

}  // namespace varno::test
