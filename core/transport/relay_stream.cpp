#include "transport/relay_stream.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstring>

#include "transport/relay_frame.h"

namespace varno {

namespace net = boost::asio;

namespace {

enum class Queued { yes, link_gone, cancelled };

// Queues a frame for the link's writer, waiting for room. A frame that finds room is queued without a round
// through the runtime.
net::awaitable<Queued> queue_frame(RelayFrameQueue& outgoing, Bytes frame) {
  auto pushed = outgoing.push(std::move(frame));
  if (co_await std::move(pushed)) co_return Queued::yes;
  co_return outgoing.closed() ? Queued::link_gone : Queued::cancelled;
}

IoError stream_closed() { return IoError{IoErrorKind::ConnectionAborted, "relay stream is closed"}; }

}  // namespace

RelayStream::RelayStream(std::uint32_t id, std::shared_ptr<RelayFrameQueue> outgoing,
                         std::shared_ptr<RelayInboundQueue> from_peer, std::shared_ptr<InboundBudget> budget)
    : id_(id), outgoing_(std::move(outgoing)), from_peer_(std::move(from_peer)), budget_(std::move(budget)) {}

RelayStream::~RelayStream() {
  // The end frame follows the stream's data frames at once, past the queue's bound: a dropped stream cannot wait.
  if (!writing_done_) (void)outgoing_->push_past_bound(make_relay_frame(RelayFrameType::end, id_));
  // The reader discards whatever else arrives for the stream; what is queued already goes back to the budget.
  from_peer_->close();
  std::size_t unread = payload_.size() - payload_read_;
  for (const auto& payload : from_peer_->take_all()) unread += payload.size();
  if (unread > 0) budget_->give_back(static_cast<std::uint32_t>(unread));
}

net::awaitable<IoResult<std::size_t>> RelayStream::read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) co_return 0;
  while (payload_read_ == payload_.size()) {
    auto next = co_await from_peer_->pop();
    if (!next) {
      const auto state = co_await net::this_coro::cancellation_state;
      if (state.cancelled() != net::cancellation_type::none)
        co_return std::unexpected(IoError{IoErrorKind::Other, make_error_code(net::error::operation_aborted).message()});
      co_return 0;
    }
    payload_ = std::move(*next);
    payload_read_ = 0;
  }
  const std::size_t n = std::min(buffer.size(), payload_.size() - payload_read_);
  std::memcpy(buffer.data(), payload_.data() + payload_read_, n);
  payload_read_ += n;
  // Bytes read leave the link's budget at once, so that the budget holds exactly the unread bytes: a stream
  // dropped part-way through a payload then gives back the rest, and the link's reader may take in more.
  budget_->give_back(static_cast<std::uint32_t>(n));
  co_return n;
}

net::awaitable<IoResult<std::size_t>> RelayStream::write(ByteView bytes) {
  std::size_t queued = 0;
  while (queued < bytes.size() && !writing_done_) {
    const auto piece = bytes.subspan(queued, std::min(relay_max_data_payload, bytes.size() - queued));
    const auto outcome = co_await queue_frame(*outgoing_, make_relay_frame(RelayFrameType::data, id_, piece));
    if (outcome == Queued::link_gone) writing_done_ = true;
    if (outcome != Queued::yes) break;
    queued += piece.size();
  }
  if (queued == 0 && !bytes.empty()) co_return std::unexpected(stream_closed());
  co_return queued;
}

net::awaitable<IoResult<void>> RelayStream::flush() { co_return IoResult<void>{}; }

net::awaitable<IoResult<void>> RelayStream::shutdown() {
  if (!writing_done_) {
    writing_done_ = true;
    (void)co_await queue_frame(*outgoing_, make_relay_frame(RelayFrameType::end, id_));
  }
  co_return IoResult<void>{};
}

}  // namespace varno
