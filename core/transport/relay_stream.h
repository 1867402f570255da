#pragma once
// The streams of the relay link. A RelayStream is the caller's end of two byte pipes; the link keeps the
// other ends, and two pumps per stream move the bytes between those pipes and the link's frames.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <cstdint>
#include <memory>

#include "transport/async_queue.h"
#include "transport/byte_pipe.h"
#include "transport/inbound_budget.h"
#include "transport/media_link.h"

namespace varno {

// Frames waiting for the link's writer.
using RelayFrameQueue = boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Bytes)>;
// Payloads of one stream's data frames, from the link's reader to the stream's inbound pump.
using RelayInboundQueue = AsyncQueue<Bytes>;

class RelayStream final : public LinkStream {
 public:
  RelayStream(std::shared_ptr<BytePipe> from_peer, std::shared_ptr<BytePipe> to_peer);
  // Ends this side's direction (the peer gets an end frame) and stops taking the peer's bytes.
  ~RelayStream() override;

  [[nodiscard]] boost::asio::awaitable<IoResult<std::size_t>> read(std::span<std::uint8_t> buffer) override;
  [[nodiscard]] boost::asio::awaitable<IoResult<std::size_t>> write(ByteView bytes) override;
  [[nodiscard]] boost::asio::awaitable<IoResult<void>> flush() override;
  [[nodiscard]] boost::asio::awaitable<IoResult<void>> shutdown() override;

 private:
  std::shared_ptr<BytePipe> from_peer_;
  std::shared_ptr<BytePipe> to_peer_;
};

// Makes the pipes of a new stream and starts its two pumps on the executor. The pumps run until the
// stream's directions are done; they are never aborted.
[[nodiscard]] std::unique_ptr<RelayStream> start_relay_stream(boost::asio::any_io_executor executor,
                                                              std::uint32_t id,
                                                              std::shared_ptr<RelayFrameQueue> outgoing,
                                                              std::shared_ptr<RelayInboundQueue> inbound,
                                                              std::shared_ptr<InboundBudget> budget);

}  // namespace varno
