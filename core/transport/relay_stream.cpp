#include "transport/relay_stream.h"

#include <algorithm>
#include <cstring>

#include "transport/relay_frame.h"

namespace varno::transport {

namespace net = boost::asio;

namespace {

wire::IoError stream_closed() { return wire::IoError{wire::IoErrorKind::ConnectionAborted, "relay stream is closed"}; }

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

net::awaitable<wire::IoResult<std::size_t>> RelayStream::read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) co_return 0;
  while (payload_read_ == payload_.size()) {
    auto taken = from_peer_->pop();
    auto next = co_await std::move(taken);
    if (!next) co_return 0;
    payload_ = std::move(*next);
    payload_read_ = 0;
  }
  // Payloads queued behind this one fill the rest of the buffer without a round through the runtime: a reader
  // with a large buffer takes a burst of frames in one read instead of one read each.
  std::size_t n = 0;
  for (;;) {
    const std::size_t part = std::min(buffer.size() - n, payload_.size() - payload_read_);
    if (part > 0) std::memcpy(buffer.data() + n, payload_.data() + payload_read_, part);
    payload_read_ += part;
    n += part;
    if (n == buffer.size()) break;
    auto more = from_peer_->try_pop();
    if (!more) break;
    payload_ = std::move(*more);
    payload_read_ = 0;
  }
  // Bytes read leave the link's budget at once, so that the budget holds exactly the unread bytes: a stream
  // dropped part-way through a payload then gives back the rest, and the link's reader may take in more.
  budget_->give_back(static_cast<std::uint32_t>(n));
  co_return n;
}

net::awaitable<wire::IoResult<std::size_t>> RelayStream::write(wire::ByteView bytes) {
  std::size_t queued = 0;
  while (queued < bytes.size() && !writing_done_) {
    const auto piece = bytes.subspan(queued, std::min(relay_max_data_payload, bytes.size() - queued));
    // A frame that finds room is queued without a round through the runtime; false once the link is gone.
    auto queuing = outgoing_->push(make_relay_frame(RelayFrameType::data, id_, piece));
    if (!co_await std::move(queuing)) {
      writing_done_ = true;
      break;
    }
    queued += piece.size();
  }
  if (queued == 0 && !bytes.empty()) co_return std::unexpected(stream_closed());
  co_return queued;
}

net::awaitable<wire::IoResult<void>> RelayStream::flush() { co_return wire::IoResult<void>{}; }

net::awaitable<wire::IoResult<void>> RelayStream::shutdown() {
  if (!writing_done_) {
    writing_done_ = true;
    auto queuing = outgoing_->push(make_relay_frame(RelayFrameType::end, id_));
    (void)co_await std::move(queuing);
  }
  co_return wire::IoResult<void>{};
}

}  // namespace varno::transport
