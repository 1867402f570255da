#pragma once
// The streams of the relay link. What the caller writes is cut into data frames and queued for the link's
// writer at once, so a writer is slowed down by the link's outgoing queue. What the peer sends arrives as the
// payloads of its data frames, which the link's reader queues for the stream and the caller reads straight
// from that queue.
#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>

#include "async/queue.h"
#include "transport/inbound_budget.h"
#include "transport/media_link.h"

namespace varno::transport {

// Frames waiting for the link's writer.
using RelayFrameQueue = async::Queue<wire::Bytes>;
// Payloads of one stream's data frames, from the link's reader to the stream's reader. Their bytes count
// against the link's inbound budget until the caller has read them.
using RelayInboundQueue = async::Queue<wire::Bytes>;

class RelayStream final : public LinkStream {
 public:
  RelayStream(std::uint32_t id, std::shared_ptr<RelayFrameQueue> outgoing, std::shared_ptr<RelayInboundQueue> from_peer,
              std::shared_ptr<InboundBudget> budget);
  // Ends this side's direction (the peer gets an end frame) and stops taking the peer's bytes.
  ~RelayStream() override;

  // Waits for a payload, then takes as much as fits of it and of the payloads queued behind it. Reads end of
  // stream once the peer's direction has ended (or the link), after every byte queued before.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::size_t>> read(std::span<std::uint8_t> buffer) override;
  // Queues the bytes as data frames of at most 16 KiB, waiting for room in the link's outgoing queue; fails
  // once this side's direction has ended or the link's writer is gone.
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<std::size_t>> write(wire::ByteView bytes) override;
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<void>> flush() override;
  [[nodiscard]] boost::asio::awaitable<wire::IoResult<void>> shutdown() override;

 private:
  std::uint32_t id_;
  std::shared_ptr<RelayFrameQueue> outgoing_;
  bool writing_done_ = false;  // the end frame is queued, or the writer is gone
  std::shared_ptr<RelayInboundQueue> from_peer_;
  std::shared_ptr<InboundBudget> budget_;
  wire::Bytes payload_;  // the payload being read, taken from the queue
  std::size_t payload_read_ = 0;
};

}  // namespace varno::transport
